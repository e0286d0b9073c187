#pragma once
// The stand-in spotread with its folder: the ports, readings and fault it is given, the transcript
// it writes. spotread is found through QUILVANE_SPOTREAD, as the program finds it.

#include "platform/meters/argyll/spotreadsession.h"
#include "sim/simphotometricdisplay.h"
#include "tests/platform/tempfolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

class StandInSpotread : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("QUILVANE_SPOTREAD", SIM_SPOTREAD, 1);
        setenv("SIM_SPOTREAD_DIR", m_folder.Path().c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("QUILVANE_SPOTREAD");
        unsetenv("SIM_SPOTREAD_DIR");
    }

    void SetPorts(const std::vector<std::string>& ports) { TempFolder::WriteFile(m_folder / "ports", Joined(ports)); }
    void SetFault(const std::string& fault) { TempFolder::WriteFile(m_folder / "fault", fault + "\n"); }
    void SetReadings(const std::vector<SimXyz>& readings)
    {
        std::ostringstream text;
        // The default of 6 digits would write 2147483 as 2.14748e+06, which reads back as 2147480.
        text.precision(10);
        for (const SimXyz& r : readings) {
            text << r.X << ' ' << r.Y << ' ' << r.Z << '\n';
        }
        TempFolder::WriteFile(m_folder / "readings", text.str());
    }
    // The lines the stand-in wrote, those of its "-?" runs left out.
    std::vector<std::string> Transcript() const
    {
        std::vector<std::string> lines;
        std::istringstream text(TempFolder::ReadFile(m_folder / "transcript"));
        std::string line;
        bool listing = false;
        while (std::getline(text, line)) {
            if (line.rfind("args ", 0) == 0) {
                // Stays in force until the next "args" line, so everything a listing run wrote is
                // dropped with it.
                listing = line == "args -?";
            }
            if (!listing) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    size_t StandInRuns() const
    {
        std::istringstream text(TempFolder::ReadFile(m_folder / "transcript"));
        std::string line;
        size_t runs = 0;
        while (std::getline(text, line)) {
            runs += line.rfind("args ", 0) == 0 ? 1 : 0;
        }
        return runs;
    }

    static SpotreadProgram StandIn() { return SpotreadProgram::FromEnvironment(); }
    // Every child this test started was reaped.
    static bool NoChildLeft()
    {
        errno = 0;
        // waitpid gives 0 for a child still running and a process id for one just reaped; only -1
        // with ECHILD means there is none.
        return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
    }
    static std::string Joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& l : lines) {
            text += l + "\n";
        }
        return text;
    }

    TempFolder m_folder;
};
