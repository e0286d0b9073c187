// A stand-in correction library that answers from a script (scriptedcorrection.h) and leaves the
// result files the run reads back.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/model/autoadjust/scriptedlibs/scriptedcorrection.h"

namespace {

// Both correction entry points follow one path over a single static script state, which each built
// library holds for itself. The exported accessor hands the test that state's address, so what the
// test sets there steers the next call. A call first records its arguments and takes its verdict,
// then writes the pass files, replaces the .flp result and returns the verdict. The files are
// therefore written whatever the verdict is.
ScriptedCorrectionState& State()
{
    static ScriptedCorrectionState state;
    return state;
}

std::string Label(const char* format, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void Write(const std::string& path, const std::string& text)
{
    // Binary mode keeps each \r\n as written, and the temporary stream closes at the end of the
    // statement, so the file is complete on return.
    std::ofstream(path, std::ios::binary) << text;
}

// The signal lines of a pass result for every display.
std::string Signals()
{
    std::string text = "FP,R,G,B\r\n";
    for (int i = 0; i < State().count; ++i)
        text += Label("FP%02d's WB average:,100,100,100\r\n", i);
    return text;
}

// Consumes one scripted verdict per call: with codes {3} and defaultCode 0, the first call returns
// 3 and later ones 0.
int Next(const char* pass, const char* initFile, const char* workFolder)
{
    State().calls.push_back(std::string(pass) + "|" + initFile + "|" + workFolder);
    if (State().codes.empty())
        return State().defaultCode;
    const int code = State().codes.front();
    State().codes.pop_front();
    return code;
}

}  // namespace

// The unmangled name must match kScriptedCorrectionStateExport, which the test passes to dlsym.
extern "C" __attribute__((visibility("default"))) ScriptedCorrectionState* ScriptedCorrectionState()
{
    return &State();
}

#ifdef SCRIPTED_FB_TN
extern "C" __attribute__((visibility("default"))) int FB_TN(const char* pass, const char* initFile,
                                                            const char* workFolder)
{
    const int code = Next(pass, initFile, workFolder);
    const std::string folder = workFolder;
    // Pass "3" gives test003/ and ResultW03.csv; workFolder must end in a slash because names are
    // appended directly.
    const int number = std::atoi(pass);
    const std::string passFolder = folder + Label("test%03d/", number);
    std::filesystem::create_directories(passFolder);
    Write(passFolder + Label("ResultW%02d.csv", number), Signals());
    Write(passFolder + Label("conv_result%02d.csv", number), "x\r\ny\r\n1.01\r\n0.99\r\n");
    // Removed first so that, with writeResult off, no result of an earlier pass remains to be
    // read.
    std::filesystem::remove(folder + "color.flp");
    if (State().writeResult) {
        std::string text;
        // Keys count displays from 1: a first entry {2048, 2000, 1900} gives Color_R_001=2048,
        // Color_G_001=2000 and Color_B_001=1900.
        for (size_t i = 0; i < State().colors.size(); ++i) {
            static const char kChannel[3] = {'R', 'G', 'B'};
            for (int c = 0; c < 3; ++c)
                text += std::string("Color_") + kChannel[c] + Label("_%03d=", int(i) + 1) +
                        std::to_string(State().colors[i][size_t(c)]) + "\r\n";
        }
        text += Label("TID_=%d\r\n", State().targetIndex);
        // The number of lines follows count, and displays without a scripted limit get 0.
        for (int i = 0; i < State().count; ++i)
            text += Label("OverLimit_%03d=", i + 1) +
                    std::to_string(size_t(i) < State().overLimits.size() ? State().overLimits[size_t(i)] : 0) + "\r\n";
        Write(folder + "color.flp", text);
    }
    return code;
}
#else
extern "C" __attribute__((visibility("default"))) int FB_PV(const char* pass, const char* initFile,
                                                            const char* workFolder)
{
    const int code = Next(pass, initFile, workFolder);
    const std::string folder = workFolder;
    const int number = std::atoi(pass);
    std::filesystem::create_directories(folder + "b_test");
    Write(folder + Label("b_test/b_ResultW%02d.csv", number), Signals());
    std::string ratios;
    // Four lines per display, with the ratio on the third.
    for (int i = 0; i < State().count; ++i) {
        const double ratio = size_t(i) < State().ratios.size() ? State().ratios[size_t(i)] : 1.02;
        ratios += "x\r\ny\r\n" + std::to_string(ratio) + "\r\n0.98\r\n";
    }
    Write(folder + Label("b_test/b_GeoProW%02d.csv", number), ratios);
    std::filesystem::remove(folder + "bright.flp");
    if (State().writeResult) {
        std::string text;
        for (size_t i = 0; i < State().backlights.size(); ++i)
            text += Label("Backlight_%03d=", int(i) + 1) + std::to_string(State().backlights[i]) + "\r\n";
        // Zero is still written; only a negative value omits the line.
        if (State().recommended >= 0)
            text += "Backlight_Target=" + std::to_string(State().recommended) + "\r\n";
        Write(folder + "bright.flp", text);
    }
    return code;
}
#endif
