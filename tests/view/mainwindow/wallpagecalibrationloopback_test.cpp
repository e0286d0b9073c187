// The page reads leave white-balance calibration mode as the display shows it. A display switched
// into calibration mode at the display (as its remote switches it) is still in it after the read
// that the connect, File > Reload or the first click on the display runs: the read's white-balance
// bracket asks the display (one question a read) and then neither starts nor ends the mode. A
// display out of it is bracketed as always and left out of it. Each row asks the display over its
// own protocol afterwards and compares everything it holds. Simulated type-4 displays on loopback,
// block 127.0.181.x, with the program's clock faked.

#include "tests/simstatecompare.h"
#include "tests/view/common/userinput.h"
#include "tests/view/mainwindow/wallfiletestsupport.h"
#include "view/common/checklistboxex.h"
#include "view/mainwindow/maincontrolpanel.h"

#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The read: the window's first selection once the connect has opened the displays, File > Reload
// of the display shown, or the first click on another display of the list.
enum class PageRead { Connect, Reload, FirstClick };

struct CalibrationPageRow {
    const char* name;
    PageRead read;
    bool inCalibration;  // switched on at the display before the read
    const char* address;
};

void PrintTo(const CalibrationPageRow& row, std::ostream* out)
{
    *out << row.name;
}

class WallPageCalibrationTest : public SimWallFileTest, public ::testing::WithParamInterface<CalibrationPageRow> {
protected:
    // Calibration mode switched on at the display, as its remote switches it: no request on the
    // wire.
    static void SwitchOnAtTheDisplay(CSimDisplay& display)
    {
        const SimTextHandler handler = display.TextHandler("VWB");
        std::string error;
        display.UpdateState([&](SimDisplayState& s) {
            SimTextRequest request;
            request.text = "VWB:CAL1";
            request.command = "VWB";
            request.parameter = "CAL1";
            error = handler(s, request).error;
        });
        ASSERT_EQ(error, "");
    }

    // From now on every request the display receives is kept (OpenWindow's clearing keeps them).
    void Watch(CSimDisplay& display)
    {
        display.SetRequestObserver([this](const std::vector<uint8_t>& frame) {
            const std::lock_guard guard(m_lock);
            m_frames.emplace_back(frame.begin(), frame.end());
        });
    }

    // The requests kept that hold text.
    int Sent(const std::string& text)
    {
        const std::lock_guard guard(m_lock);
        int count = 0;
        for (const std::string& frame : m_frames) {
            count += frame.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    std::string Frames()
    {
        const std::lock_guard guard(m_lock);
        std::string text;
        for (const std::string& frame : m_frames) {
            text += frame.substr(0, frame.find('\r')) + " ";
        }
        return text;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_frames;
};

}  // namespace

TEST_P(WallPageCalibrationTest, APageReadLeavesCalibrationModeAsTheDisplayShowsIt)
{
    const CalibrationPageRow& row = GetParam();
    StartWall(4, 2, row.address);
    CSimDisplay& display = m_wall->Display(row.read == PageRead::FirstClick ? 1 : 0);
    CMainFrame frame(m_commands);
    SimDisplayState before;
    const auto prepare = [&] {
        if (row.inCalibration) {
            ASSERT_NO_FATAL_FAILURE(SwitchOnAtTheDisplay(display));
        }
        before = display.State();
        Watch(display);
    };
    if (row.read == PageRead::Connect) {
        ASSERT_NO_FATAL_FAILURE(prepare());
    }
    OpenFileWindow(frame);
    CMainControlPanel* panel = frame.View()->MainControlPanel();
    if (row.read == PageRead::Reload) {
        ASSERT_NO_FATAL_FAILURE(prepare());
        ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kReloadId));
    } else if (row.read == PageRead::FirstClick) {
        ASSERT_NO_FATAL_FAILURE(prepare());
        ASSERT_TRUE(quilvane::test::UserClickRow(panel->DisplayList(), 1));
    }
    // The read is done once the window, after it, selects the display's input again and no read's
    // dialog is open.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Sent("IMS:") > 0 && OpenWaitDialogs() == 0; })) << Frames();
    SettleEvents();
    display.SetRequestObserver(nullptr);

    EXPECT_EQ(AskText(display, "QWB:CAL"), row.inCalibration ? "1" : "0");
    // A value the display fills as it is first asked is no change.
    std::string changed;
    std::istringstream lines(Changed(before, display.State()));
    for (std::string line; std::getline(lines, line);) {
        changed += line.find(": <none> -> ") == std::string::npos ? line + "\n" : "";
    }
    EXPECT_EQ(changed, "");
    // Asked once, before anything switched it; a display out of the mode is bracketed.
    EXPECT_EQ(Sent("QWB:CAL"), 1) << Frames();
    EXPECT_EQ(Sent("VWB:CAL1"), row.inCalibration ? 0 : 1) << Frames();
    EXPECT_EQ(Sent("VWB:CAL0"), row.inCalibration ? 0 : 1) << Frames();
    frame.close();
}

INSTANTIATE_TEST_SUITE_P(
    Reads, WallPageCalibrationTest,
    ::testing::Values(CalibrationPageRow{"ConnectInCalibrationMode", PageRead::Connect, true, "127.0.181.1"},
                      CalibrationPageRow{"ConnectNotInIt", PageRead::Connect, false, "127.0.181.11"},
                      CalibrationPageRow{"ReloadInCalibrationMode", PageRead::Reload, true, "127.0.181.21"},
                      CalibrationPageRow{"ReloadNotInIt", PageRead::Reload, false, "127.0.181.31"},
                      CalibrationPageRow{"FirstClickInCalibrationMode", PageRead::FirstClick, true, "127.0.181.41"},
                      CalibrationPageRow{"FirstClickNotInIt", PageRead::FirstClick, false, "127.0.181.51"}),
    [](const ::testing::TestParamInfo<CalibrationPageRow>& info) { return info.param.name; });
