#pragma once
// One ArgyllCMS spotread run as a child program for one open meter, kept running between readings
// (it takes seconds to start, about 0.4 s to read). Argyll is never linked: its licence stays on
// its side of the pipes. spotread runs with ARGYLL_NOT_INTERACTIVE=1, so a key is a character and a
// newline on its input; LC_ALL=C keeps its numbers in one format. Every wait is bounded; a time-out
// or a child that died ends the session, and the child is always reaped.

#include "platform/meters/argyll/childprocess.h"

#include <cstdint>
#include <string>
#include <vector>

struct SpotreadBounds {
    uint32_t listMs = 10000;         // spotread -? (it probes every port)
    uint32_t openMs = 30000;         // until the first measuring prompt
    uint32_t readingMs = 20000;      // one reading
    uint32_t calibrationMs = 120000; // the whole calibration, prompts answered
    uint32_t exitMs = 5000;          // after "q", before it is killed
};

// One entry of spotread's port list: "    1 = 'usb:/bus1/dev4/ (X-Rite i1 Pro 2)'".
struct SpotreadPort {
    int number = 0;
    std::string path;
    std::string name;
};

struct SpotreadXyz {
    double X = 0.0;
    double Y = 0.0;  // cd/m2
    double Z = 0.0;
};

// Which spotread runs: QUILVANE_SPOTREAD, else /usr/bin/spotread. The packaged one blocks while it
// probes when the system has no USB bus folder, so a missing folder means no meter at all.
struct SpotreadProgram {
    std::string path;
    std::string usbBusFolder;  // empty: not checked

    static SpotreadProgram FromEnvironment();
    bool Exists() const;
    bool CanHaveMeters() const;
};

// The ports of spotread's usage text; none for "** No ports found **".
std::vector<SpotreadPort> ParseSpotreadPorts(const std::string& usage);
// The XYZ of a " Result is XYZ: X Y Z, ..." line.
bool ParseSpotreadResult(const std::string& line, SpotreadXyz& xyz);

class CSpotreadSession {
public:
    CSpotreadSession(SpotreadProgram program, SpotreadBounds bounds);
    ~CSpotreadSession();
    CSpotreadSession(const CSpotreadSession&) = delete;
    CSpotreadSession& operator=(const CSpotreadSession&) = delete;

    // spotread -? for its port list; empty when it cannot have meters (not started then), fails or
    // finds none.
    std::vector<SpotreadPort> ListPorts();

    // spotread -e -x -N -c <port> with the extra arguments (display type "-y l"); open once it asks
    // for a spot to measure, or for a calibration that Calibrate then answers.
    bool Open(int port, const std::vector<std::string>& extraArguments);
    // "k" and every prompt answered until "Calibration complete" and the measuring prompt again.
    bool Calibrate();
    // One reading of the spot.
    bool Read(SpotreadXyz& xyz);
    // "q", its exit awaited, killed after the bound. Closing a closed session is true.
    bool Close();

    bool IsOpen() const { return m_child.IsRunning(); }
    pid_t Pid() const { return m_child.Pid(); }
    // What spotread wrote on its error output and why a step failed, line by line.
    const std::vector<std::string>& Log() const { return m_log; }

private:
    enum class Found { Text, Failure, TimeOut, Ended };
    // Reads until one of the texts arrives (its index in *which) or a failure text, within the bound;
    // *line is the line it is on, so far or, with wholeLine, to its end. Consumes the output up to
    // the end of what it found.
    Found WaitFor(const std::vector<std::string>& texts, const std::vector<std::string>& failures, uint32_t boundMs,
                  size_t* which, std::string* line, bool wholeLine = false);
    bool Fail(const std::string& why);
    void LogErrors();
    void LogLine(const std::string& line);

    SpotreadProgram m_program;
    SpotreadBounds m_bounds;
    CChildProcess m_child;
    std::string m_output;
    std::string m_errors;
    bool m_awaitingCalibration = false;
    std::vector<std::string> m_log;
};
