// The whole run on a simulated wall with a stand-in camera and scripted correction libraries:
// progress, questions, failures, cancellation and what the folders hold afterwards.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "model/autoadjustment.h"
#include "platform/event.h"
#include "tests/model/autoadjust/runfixture.h"

TEST(AdjustmentRun, ScriptedRunCompletesAndLeavesItsFiles)
{
    RunFixture f;
    f.wall.StartTraceLog();
    f.adjustment.Run();
    EXPECT_EQ(f.sink.Reports(), std::vector<int>{}) << f.wall.TraceLog();
    EXPECT_EQ(f.sink.Progress(), (std::vector<int>{0, 5, 10, 20, 27, 34, 41, 48, 50, 70, 90, 100}));
    EXPECT_TRUE(f.sink.Completed());
    EXPECT_EQ(f.adjustment.IsDone(), 1);
    for (const char* name : {"InitializeBR.dat", "Initialize.dat", "Before_PV.dat", "Before_TN.dat", "bright.flp",
                             "color.flp", "AutoAdjustmentLog.csv"})
        EXPECT_TRUE(f.Exists(std::string("S_LastFolder/") + name)) << name;
    EXPECT_FALSE(f.Exists("TempFolder"));
    for (const auto& entry : std::filesystem::directory_iterator(f.Work("S_LastFolder/AreaFolder")))
        EXPECT_NE(entry.path().extension(), ".bmp") << entry.path();
    EXPECT_EQ(LastAdjustedDisplays(), f.wall.devices);
    EXPECT_EQ(f.parvel.State().calls,
              std::vector<std::string>{"01|" + f.Work("TempFolder/InitializeBR.dat") + "|" + f.Work("TempFolder/")});
    EXPECT_EQ(f.fbtn.State().calls.size(), 1U);
    EXPECT_EQ(f.adjustment.GetDisplayAreaFigures().size(), 4U);
}

TEST(AdjustmentRun, DuplicatePositionEndsBeforeAnyDisplayIsTouched)
{
    RunFixture f({1, 2, 2, 3});
    f.adjustment.Run();
    EXPECT_EQ(f.sink.Reports(), std::vector<int>{-127});
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(f.wall.Take(i), Frames{}) << i;
    EXPECT_FALSE(f.sink.Completed());
}

TEST(AdjustmentRun, BacklightRoundOfTenFailsWithTheRetryLimit)
{
    RunFixture f;
    f.wall.StartTraceLog();
    f.parvel.State().defaultCode = 4006;
    // Display 2 20 % too dark, display 4 10 % too bright, display 1 2.9 % too dark, display 3 on target.
    f.parvel.State().ratios = {1.03, 1.25, 1.0, 1.0 / 1.1};
    f.adjustment.Run();
    EXPECT_EQ(f.sink.Reports(), std::vector<int>{-109});
    EXPECT_EQ(f.parvel.State().calls.size(), 10U);
    const std::string trace = f.wall.TraceLog();
    EXPECT_NE(trace.find("Failed for the 10 retries."), std::string::npos);
    // The cause and the displays furthest from the target, in the failure's message and the log.
    const std::string detail = f.adjustment.GetFailureDetail();
    EXPECT_EQ(detail.rfind("The wall did not converge within the limit of 10 backlight passes. Furthest from the "
                           "target: ",
                           0),
              0U)
        << detail;
    size_t at = 0;
    for (const char* part : {"(127.0.137.2", " 20.0 % too dark; ", "(127.0.137.4", " 10.0 % too bright; ",
                             "(127.0.137.1", " 2.9 % too dark."}) {
        at = detail.find(part, at);
        ASSERT_NE(at, std::string::npos) << part << " in order in: " << detail;
    }
    EXPECT_EQ(detail.find("127.0.137.3"), std::string::npos) << detail;
    EXPECT_NE(trace.find(detail), std::string::npos) << trace;
    EXPECT_TRUE(f.Exists("E_LastFolder/AutoAdjustmentLog.csv"));
}

TEST(AdjustmentRun, TooBrightWithTargetAsksEveryThirdRoundAndReinitialises)
{
    RunFixture f;
    f.adjustment.SetTargetDisplay(f.wall.devices[1]);
    f.parvel.State().codes = {4007, 4007, 4007, 4007};
    f.parvel.State().recommended = 90;
    f.adjustment.Run();
    EXPECT_EQ(f.questions, (std::vector<int>{-115, -115}));  // rounds 0 and 3
    EXPECT_TRUE(f.sink.Completed());
    for (const char* name : {"InitializeBR01.dat", "InitializeBR02.dat", "InitializeBR03.dat", "InitializeBR04.dat",
                             "b_test01", "b_test04", "b_test"})
        EXPECT_TRUE(f.Exists(std::string("S_LastFolder/") + name)) << name;
    EXPECT_FALSE(f.Exists("S_LastFolder/InitializeBR05.dat"));
    const std::string log = TempFolder::ReadFile(f.Work("S_LastFolder/AutoAdjustmentLog.csv"));
    size_t retries = 0;
    for (size_t at = log.find("Retry"); at != std::string::npos; at = log.find("Retry", at + 1))
        ++retries;
    EXPECT_EQ(retries, 4U);
    // Every pass starts a round of its own: each is pass 01.
    for (const std::string& call : f.parvel.State().calls)
        EXPECT_EQ(call.substr(0, 3), "01|");
}

TEST(AdjustmentRun, TooBrightWithoutTargetAsksEachTimeAndStaysInTheRound)
{
    RunFixture f;
    f.parvel.State().codes = {4007, 4007};
    f.parvel.State().recommended = 90;
    f.adjustment.Run();
    EXPECT_EQ(f.questions, (std::vector<int>{-115, -115}));
    EXPECT_TRUE(f.sink.Completed());
    EXPECT_FALSE(f.Exists("S_LastFolder/InitializeBR01.dat"));
    EXPECT_EQ(f.parvel.State().calls.back().substr(0, 3), "03|");
}

TEST(AdjustmentRun, FinishingAQuestionEndsWithoutReport)
{
    RunFixture f;
    f.answer = 0;
    f.parvel.State().codes = {4007};
    f.adjustment.Run();
    EXPECT_EQ(f.questions, std::vector<int>{-115});
    EXPECT_EQ(f.sink.Reports(), std::vector<int>{-115});  // the question only
    EXPECT_FALSE(f.sink.Completed());
    EXPECT_TRUE(f.Exists("E_LastFolder"));
}

TEST(AdjustmentRun, WhiteBalanceAsksEveryTenthUnconvergedPassAndStopsAtTheHundredth)
{
    {
        RunFixture f;
        f.fbtn.State().codes = std::deque<int>(20, 3006);
        f.adjustment.Run();
        EXPECT_EQ(f.questions, (std::vector<int>{-112, -112}));
        EXPECT_TRUE(f.sink.Completed());
        EXPECT_EQ(f.fbtn.State().calls.size(), 21U);
        EXPECT_EQ(f.fbtn.State().calls.back().substr(0, 3), "21|");
    }
    {
        RunFixture f;
        f.fbtn.State().defaultCode = 3006;
        f.adjustment.Run();
        EXPECT_EQ(f.sink.Reports().back(), -108);
        EXPECT_EQ(f.fbtn.State().calls.size(), 100U);
        // Passes 10 .. 90 ask; the 100th ends the run with its report.
        std::vector<int> expected(9, -112);
        expected.push_back(-108);
        EXPECT_EQ(f.questions, expected);
    }
}

TEST(AdjustmentRun, LibraryFaultsEndTheRunWith128)
{
    struct Case {
        const char* what;
        std::function<void(RunFixture&)> script;
    };
    const std::vector<Case> cases = {
        {"unknown backlight code", [](RunFixture& f) { f.parvel.State().codes = {77}; }},
        {"unknown white-balance code", [](RunFixture& f) { f.fbtn.State().codes = {4006}; }},
        {"no library", [](RunFixture& f) { f.adjustment.SetLibraryFolder(f.wall.folder.Path()); }},
        {"no bright.flp", [](RunFixture& f) { f.parvel.State().writeResult = false; }},
        {"no color.flp", [](RunFixture& f) { f.fbtn.State().writeResult = false; }},
        {"a backlight the reader refuses", [](RunFixture& f) { f.parvel.State().backlights = {80, 800, 80, 80}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunFixture f;
        c.script(f);
        f.adjustment.Run();
        EXPECT_EQ(f.sink.Reports(), std::vector<int>{-128});
        EXPECT_TRUE(f.Exists("E_LastFolder"));
    }
}

TEST(AdjustmentRun, CancelAtTwentyRestoresWithoutReport)
{
    RunFixture f;
    f.sink.onPost = [&f](uint32_t message, intptr_t wParam, intptr_t lParam) {
        if (message == WM_AUTOADJUST_STATUS && wParam == 0 && lParam == 20)
            f.adjustment.Cancel();
    };
    f.adjustment.Run();
    EXPECT_EQ(f.sink.Reports(), std::vector<int>{});
    EXPECT_FALSE(f.sink.Completed());
    EXPECT_TRUE(f.Exists("TempFolder"));
    EXPECT_FALSE(f.Exists("E_LastFolder"));
    EXPECT_EQ(f.sink.Progress().back(), 100);
    EXPECT_TRUE(f.parvel.State().calls.empty());
    EXPECT_GT(f.Count(0, "VDO"), 0U);  // restored
}

TEST(AdjustmentRun, AreasNotFoundRestoresWithoutBacklightOrGainWrites)
{
    RunFixture f;
    f.WritePictures(false);
    // What the start sent is not the end's business: look only at the frames after the captures.
    f.sink.onPost = [&f](uint32_t message, intptr_t wParam, intptr_t lParam) {
        if (message == WM_AUTOADJUST_STATUS && wParam == 0 && lParam == 20)
            f.wall.TakeAll();
    };
    f.adjustment.Run();
    EXPECT_EQ(f.sink.Reports(), std::vector<int>{-118});
    // The first white image shows nothing: its display is named.
    EXPECT_NE(f.adjustment.GetFailureDetail().find("(127.0.137.1"), std::string::npos);
    EXPECT_NE(f.adjustment.GetFailureDetail().find("white0.jpg"), std::string::npos);
    EXPECT_TRUE(f.Exists("E_LastFolder"));
    for (size_t i = 0; i < 4; ++i) {
        const Frames frames = f.wall.Take(i);
        EXPECT_FALSE(frames.empty());
        for (const std::string& frame : frames) {
            for (const char* write : {"VPC:BLT", "VWB:RGN", "VWB:GGN", "VWB:BGN"})
                EXPECT_EQ(frame.find(write), std::string::npos) << frame;
        }
    }
}

// A picture the camera delivers that says it is larger than a camera takes is refused from its
// header, before anything is allocated for it; the run ends naming the file and why: the black
// and a white picture of the area search end it as areas not found, the exposure's picture as a
// failed exposure capture.
TEST(AdjustmentRun, OversizedCapturedPictureEndsTheRunNamingTheFile)
{
    struct Case {
        size_t capture;  // in the stand-in camera's queue: black, white0-3, exposure
        int report;
        const char* named;
    };
    const Case cases[] = {
        {0, kAutoAdjustAreasNotFound, "AreaFolder/black.jpg"},
        {3, kAutoAdjustAreasNotFound, "AreaFolder/white2.jpg"},
        {5, kAutoAdjustExposureCaptureFailed, "AreaFolder/white.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        RunFixture f;
        f.wall.StartTraceLog();
        ASSERT_FALSE(JpegSaying(f.camera.State().captures[c.capture], 30000, 30000).empty());
        f.adjustment.Run();
        EXPECT_EQ(f.sink.Reports(), std::vector<int>{c.report});
        const std::string detail = f.adjustment.GetFailureDetail();
        const std::string expected = "The picture " + f.Work(std::string("TempFolder/") + c.named) +
                                     " was refused: it says it is 30000 x 30000 pixels, more than a camera takes";
        EXPECT_NE(detail.find(expected), std::string::npos) << detail;
        EXPECT_NE(f.wall.TraceLog().find(expected), std::string::npos);
        EXPECT_TRUE(f.parvel.State().calls.empty());
    }
}

TEST(AdjustmentRun, FailedTargetReadEndsWith126BeforeAnyStartValue)
{
    RunFixture f;
    f.wall.StartTraceLog();
    f.wall.RefuseCommand(2, "QPC", "BLT");
    f.adjustment.Run();
    EXPECT_EQ(f.sink.Reports(), std::vector<int>{-126});
    EXPECT_TRUE(f.camera.State().calls.empty() ||
                std::none_of(f.camera.State().calls.begin(), f.camera.State().calls.end(),
                             [](const std::string& c) { return c.rfind("DVT_CaptureImage", 0) == 0; }));
    // The message and the log say which display and why.
    const std::string detail = f.adjustment.GetFailureDetail();
    EXPECT_NE(detail.find("(127.0.137.3"), std::string::npos) << detail;
    EXPECT_NE(detail.find("its backlight could not be read"), std::string::npos) << detail;
    EXPECT_NE(f.wall.TraceLog().find(detail), std::string::npos) << f.wall.TraceLog();
}

// A first-generation display that refuses the new gains stops the pass at once; the run does not
// go on as if they had been written.
TEST(AdjustmentRun, FirstGenerationRefusedGainWriteEndsWith126)
{
    RunFixture f(AdjustWall::SerialChain{63});
    f.wall.StartTraceLog();
    f.fbtn.State().defaultCode = 3006;
    f.answer = 0;
    f.sink.onPost = [&f](uint32_t message, intptr_t wParam, intptr_t lParam) {
        if (message == WM_AUTOADJUST_STATUS && wParam == 0 && lParam == 70)
            f.wall.Display(3).SetBinaryHandler(0x56, [](SimDisplayState&, const SimBinaryRequest&) {
                return SimBinaryResult{false, {}, 1};
            });
        if (message == WM_AUTOADJUST_STATUS && wParam == 2) {
            f.questions.push_back(int(lParam));
            f.adjustment.SetUserReply(f.answer);
        }
    };
    f.adjustment.Run();
    EXPECT_EQ(f.sink.Reports(), std::vector<int>{-126});
    EXPECT_EQ(f.fbtn.State().calls.size(), 1U);
    const std::string detail = f.adjustment.GetFailureDetail();
    EXPECT_NE(detail.find("(ID 4)"), std::string::npos) << detail;
    EXPECT_NE(detail.find("it refused the gains"), std::string::npos) << detail;
    EXPECT_NE(f.wall.TraceLog().find(detail), std::string::npos);
}

// A second-generation display that refuses its new red drive still gets the green and blue ones
// before the pass stops with -126: the three go out together.
TEST(AdjustmentRun, RefusedRedDriveStillSendsGreenAndBlueThenEndsWith126)
{
    RunFixture f;
    f.fbtn.State().defaultCode = 3006;
    f.answer = 0;
    bool started = false;
    f.sink.onPost = [&f, &started](uint32_t message, intptr_t wParam, intptr_t lParam) {
        if (message == WM_AUTOADJUST_STATUS && wParam == 0 && lParam == 70 && !started) {
            started = true;
            f.wall.RefuseCommand(3, "VWB", "RGN");
            f.wall.TakeAll();
        }
        if (message == WM_AUTOADJUST_STATUS && wParam == 2) {
            f.questions.push_back(int(lParam));
            f.adjustment.SetUserReply(f.answer);
        }
    };
    f.adjustment.Run();
    EXPECT_EQ(f.sink.Reports(), std::vector<int>{-126});
    const Frames frames = f.wall.Take(3);
    size_t red = 0;
    while (red < frames.size() && frames[red].rfind("VWB:RGN", 0) != 0)
        ++red;
    ASSERT_LT(red + 2, frames.size());
    EXPECT_EQ(frames[red + 1].rfind("VWB:GGN", 0), 0U) << frames[red + 1];
    EXPECT_EQ(frames[red + 2].rfind("VWB:BGN", 0), 0U) << frames[red + 2];
    EXPECT_NE(f.adjustment.GetFailureDetail().find("it refused the gains"), std::string::npos);
}

// The library must not work from the values of an older run: a before-file that cannot be written
// stops the run before the first pass changes a display.
TEST(AdjustmentRun, UnwritableBeforeFileEndsBeforeTheFirstPass)
{
    RunFixture f;
    f.sink.onPost = [&f](uint32_t message, intptr_t wParam, intptr_t lParam) {
        // Runs as root in CI, where no permission bit stops a write: a folder in the file's place
        // does.
        if (message == WM_AUTOADJUST_STATUS && wParam == 0 && lParam == 50)
            std::filesystem::create_directories(f.Work("TempFolder/Before_PV.dat/x"));
    };
    f.adjustment.Run();
    EXPECT_EQ(f.sink.Reports(), std::vector<int>{-126});
    EXPECT_TRUE(f.parvel.State().calls.empty());
    EXPECT_NE(f.adjustment.GetFailureDetail().find("Before_PV.dat could not be written"), std::string::npos)
        << f.adjustment.GetFailureDetail();
}

TEST(AdjustmentRun, RunsAsAThreadReportingThroughTheSink)
{
    // Outlives the fixture, whose end joins the worker that sets it.
    Event ended(Event::ResetMode::Manual, false);
    RunFixture f;
    f.sink.onPost = [&ended](uint32_t message, intptr_t wParam, intptr_t) {
        if (message == WM_AUTOADJUST_STATUS && wParam != 0)
            ended.Set();
    };
    f.adjustment.SetWorker(std::thread([&f] { EXPECT_EQ(f.adjustment.Run(), 0); }));
    ASSERT_TRUE(ended.Wait(60000));
    EXPECT_TRUE(f.sink.Completed());
}

TEST(AdjustmentRun, WhiteBalanceTooBrightMovesBacklights)
{
    struct Case {
        const char* what;
        bool manual;
        int target;  // its place: the chosen target display, and the target the pass reports
        std::vector<int> overLimits;
        std::vector<int> backlights;  // what the backlight pass left
        size_t display;
        const char* frame;  // the one backlight write of the white-balance phase
        std::vector<int> questions;
    };
    // The wall's last display as the target: nothing of the sweeps stops one short of the end.
    const std::vector<Case> cases = {
        {"a flagged display below 100 is raised", false, 1, {0, 1, 0, 0}, {80, 81, 82, 83}, 1, "VPC:BLT083", {}},
        {"a flagged display at 100 lowers the target", false, 1, {0, 1, 0, 0}, {80, 100, 82, 83}, 0, "VPC:BLT078", {}},
        {"with a chosen target the user is asked first", true, 1, {0, 1, 0, 0}, {80, 100, 82, 83}, 0, "VPC:BLT", {-111}},
        {"the last display as target is lowered", false, 4, {0, 1, 0, 0}, {80, 100, 82, 83}, 3, "VPC:BLT081", {}},
        {"the last display as target is not raised with the flagged", false, 4, {0, 1, 0, 1}, {80, 81, 82, 83}, 1,
         "VPC:BLT083", {}},
        {"the last display as chosen target is lowered after asking", true, 4, {0, 1, 0, 0}, {80, 100, 82, 83}, 3,
         "VPC:BLT", {-111}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunFixture f;
        if (c.manual)
            f.adjustment.SetTargetDisplay(f.wall.devices[size_t(c.target) - 1]);
        f.parvel.State().backlights = c.backlights;
        f.fbtn.State().codes = {3007};
        f.fbtn.State().overLimits = c.overLimits;
        f.fbtn.State().targetIndex = c.target;
        std::vector<Frames> whiteBalance(4);
        bool started = false;
        f.sink.onPost = [&f, &whiteBalance, &started](uint32_t message, intptr_t wParam, intptr_t lParam) {
            // The phase starts at 70; its first pass reports 70 as well.
            if (message == WM_AUTOADJUST_STATUS && wParam == 0 && lParam == 70 && !started) {
                started = true;
                f.wall.TakeAll();
            }
            if (message == WM_AUTOADJUST_STATUS && wParam == 0 && lParam == 90)
                for (size_t i = 0; i < 4; ++i)
                    whiteBalance[i] = f.wall.Take(i);
            if (message == WM_AUTOADJUST_STATUS && wParam == 2) {
                f.questions.push_back(int(lParam));
                f.adjustment.SetUserReply(1);
            }
        };
        f.adjustment.Run();
        EXPECT_TRUE(f.sink.Completed());
        EXPECT_EQ(f.questions, c.questions);
        for (size_t i = 0; i < 4; ++i) {
            std::vector<std::string> writes;
            for (const std::string& frame : whiteBalance[i])
                if (frame.rfind("VPC:BLT", 0) == 0)
                    writes.push_back(frame);
            if (i != c.display) {
                EXPECT_EQ(writes, std::vector<std::string>{}) << i;
            } else {
                ASSERT_EQ(writes.size(), 1U);
                EXPECT_EQ(writes[0].rfind(c.frame, 0), 0U) << writes[0];
            }
        }
    }
}

// A first-generation gain below 0 is clamped to 0 and sent; a second one right after it (the
// wall has one flag, which a display with usable gains clears) stops the pass with a question.
TEST(AdjustmentRun, FirstGenerationGainsBelowZeroAreClampedOnceThenAsk1121)
{
    {
        RunFixture f(AdjustWall::SerialChain{62});
        // Below 512 in the first generation's scale is a gain below 0.
        f.fbtn.State().colors = {{2048, 2048, 2048}, {2048, 2048, 2048}, {2048, 2048, 2048}, {100, 2048, 2048}};
        f.fbtn.State().codes = {3006, 0};
        f.adjustment.Run();
        EXPECT_TRUE(f.questions.empty());
        EXPECT_TRUE(f.sink.Completed());
        // Red went out as 0 (the run's closing restore does not touch the gains of the passes).
        const SimDisplayState state = f.wall.Display(3).State();
        ASSERT_GE(state.values.at("bin:56").size(), 4U);
        EXPECT_EQ(uint8_t(state.values.at("bin:56")[1]), 0);
        EXPECT_EQ(uint8_t(state.values.at("bin:56")[2]), 128);
    }
    RunFixture f(AdjustWall::SerialChain{62});
    f.fbtn.State().colors = {{2048, 2048, 2048}, {2048, 2048, 2048}, {0, 100, 2048}, {100, 2048, 2048}};
    f.fbtn.State().defaultCode = 3006;
    f.answer = 0;
    f.adjustment.Run();
    EXPECT_EQ(f.questions, std::vector<int>{-1121});
    EXPECT_EQ(f.fbtn.State().calls.size(), 1U);
    EXPECT_EQ(f.sink.Reports(), std::vector<int>{-1121});  // the question only
    EXPECT_FALSE(f.sink.Completed());
}

// The wall's last display as the chosen target: the analysis files name its place, the others
// start from its white balance, and it keeps its own colour temperature, backlight and gains
// through the passes.
TEST(AdjustmentRun, TheLastDisplayAsTargetIsNamedAndKeptThroughThePasses)
{
    RunFixture f;
    f.adjustment.SetTargetDisplay(f.wall.devices[3]);
    f.fbtn.State().targetIndex = 4;
    f.adjustment.Run();
    EXPECT_TRUE(f.sink.Completed());
    for (const char* name : {"S_LastFolder/InitializeBR.dat", "S_LastFolder/Initialize.dat"}) {
        std::istringstream file(TempFolder::ReadFile(f.Work(name)));
        std::string line;
        for (int i = 0; i < 9; ++i)
            std::getline(file, line);
        EXPECT_EQ(line, "4\r") << name;  // the target's place, after count, layout and the constants
    }
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Frames frames = f.wall.Take(i);
        const auto holds = [&frames](const std::string& frame) {
            return std::find(frames.begin(), frames.end(), frame) != frames.end();
        };
        const bool target = i == 3;
        // The target's 510, 491, 435 at 6500K, scaled to a largest gain of 511.
        EXPECT_EQ(holds("VPC:TMPU01"), !target);
        EXPECT_EQ(holds("VWB:GGN492"), !target);
        EXPECT_EQ(holds("VPC:BLT08" + std::to_string(i)), !target);
        EXPECT_FALSE(target && holds("VWB:RGN255"));  // the gains the pass gave its place
    }
}
