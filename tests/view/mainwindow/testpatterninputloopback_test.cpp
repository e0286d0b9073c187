// The test-pattern controls of the main panel, with every display switched to another input at
// the display (as its remote switches it) while the program holds the input it read: each path
// that selects an input again after the pattern's request asks the display which input it shows
// first and selects that one, so no display is moved off the input it showed. The paths: a
// pattern chosen, the pattern switched off, the test mode switched to the PC's colour windows,
// the calibration page's measuring pattern on and off, a picture mode chosen with a pattern
// showing, and File > Exit without saving. Simulated displays of types 4 and 24 on loopback,
// block 127.0.238.x, with the program's clock faked.

#include "app/displaycodes.h"
#include "platform/appmessages.h"
#include "tests/view/common/userinput.h"
#include "tests/view/mainwindow/wallfiletestsupport.h"
#include "view/common/appmessage.h"
#include "view/mainwindow/maincontrolpanel.h"

#include <QComboBox>

#include <memory>
#include <string>
#include <vector>

using quilvane::test::UserChoose;

namespace {

enum class PatternPath { Choose, Off, External, MeasureOn, MeasureOff, PictureMode, Exit };

struct PatternRow {
    const char* name;
    int modelType;
    const char* address;
    PatternPath path;
};

class TestPatternInputTest : public SimWallFileTest, public ::testing::WithParamInterface<PatternRow> {
protected:
    static constexpr size_t kDisplays = 2;

    QComboBox* Combo(CMainControlPanel* panel, int id) { return panel->GetDlgItemAs<QComboBox>(id); }

    // Chooses the item with that code in the panel's combo box as a user does, and waits until
    // the job it starts has ended.
    void Choose(CMainControlPanel* panel, int id, int code)
    {
        QComboBox* combo = Combo(panel, id);
        ASSERT_NE(combo, nullptr);
        const int index = combo->findData(QVariant::fromValue<qint64>(code));
        ASSERT_GE(index, 0) << code;
        ASSERT_TRUE(UserChoose(combo, index));
        SettleEvents();
    }

    // The calibration page's measuring pattern switched on or off: the page tells the panel that
    // holds it, which passes it on to the main panel.
    static void RelayMeasurePattern(CMainFrame& frame, bool on)
    {
        CAppMessage message(WM_SUBPAGE_EDITED, on ? WM_MEASURE_PATTERN_ON : WM_MEASURE_PATTERN_OFF, 0);
        QCoreApplication::sendEvent(frame.View()->SubControlPanel(), &message);
        SettleEvents();
    }

    // The requests of the display that select an input, each with whether the display was asked
    // its input before it since the last pattern request.
    static std::string InputSelections(const CSimDisplay& display)
    {
        std::string text;
        bool asked = false;
        for (const std::vector<uint8_t>& frame : display.Received()) {
            const std::string request(frame.begin(), frame.end());
            if (request.find("$SP:PTN") != std::string::npos) {
                asked = false;
            } else if (request.find("QMI") != std::string::npos) {
                asked = true;
            } else if (const size_t at = request.find("IMS:"); at != std::string::npos) {
                text += request.substr(at, 7) + (asked ? " (asked)" : " (not asked)") + "\n";
            }
        }
        return text;
    }
};

}  // namespace

TEST_P(TestPatternInputTest, EachPathSelectsTheInputTheDisplayShowsAskedInTheSameJob)
{
    const PatternRow& row = GetParam();
    StartWall(row.modelType, kDisplays, row.address);
    auto frame = std::make_unique<CMainFrame>(m_commands);
    CMainControlPanel* panel = OpenFileWindow(*frame) ? frame->View()->MainControlPanel() : nullptr;
    ASSERT_NE(panel, nullptr);
    ASSERT_NO_FATAL_FAILURE(Choose(panel, CMainControlPanel::kTestModeId, 1));
    // Every path but the first starts from a pattern the program showed on every display.
    if (row.path != PatternPath::Choose) {
        ASSERT_NO_FATAL_FAILURE(Choose(panel, CMainControlPanel::kTestPatternId, TestPatternRed));
        for (size_t i = 0; i < kDisplays; ++i) {
            ASSERT_EQ(CountReceived(m_wall->Display(i), "$SP:PTN1"), 1) << i;
        }
    }
    // A remote at each display: another input than the one the program holds.
    std::vector<std::string> before;
    for (size_t i = 0; i < kDisplays; ++i) {
        CSimDisplay& display = m_wall->Display(i);
        ASSERT_EQ(AskText(display, "QMI"), "HM1");
        AskText(display, "IMS:DV1");
        before.push_back(AskText(display, "QMI") + " " + AskText(display, "QPC:MEN"));
        display.ClearReceived();
    }

    // The path; the displays its pattern request reaches.
    size_t reached = kDisplays;
    switch (row.path) {
    case PatternPath::Choose:
        ASSERT_NO_FATAL_FAILURE(Choose(panel, CMainControlPanel::kTestPatternId, TestPatternRed));
        break;
    case PatternPath::Off:
        ASSERT_NO_FATAL_FAILURE(Choose(panel, CMainControlPanel::kTestPatternId, TestPatternNone));
        break;
    case PatternPath::External:
        ASSERT_NO_FATAL_FAILURE(Choose(panel, CMainControlPanel::kTestModeId, 2));
        break;
    case PatternPath::MeasureOn:
        RelayMeasurePattern(*frame, true);
        reached = 1;
        break;
    case PatternPath::MeasureOff:
        RelayMeasurePattern(*frame, false);
        reached = 1;
        break;
    case PatternPath::PictureMode: {
        // The picture mode list's other mode, sent with the pattern showing (which the switch may
        // end); the program's input stays the one it holds.
        QComboBox* modes = Combo(panel, CMainControlPanel::kPictureId);
        ASSERT_NE(modes, nullptr);
        ASSERT_GE(modes->count(), 2);
        const int other = modes->currentIndex() == 0 ? 1 : 0;
        ASSERT_NO_FATAL_FAILURE(Choose(panel, CMainControlPanel::kPictureId,
                                       static_cast<int>(modes->itemData(other).toLongLong())));
        // The display shows the chosen mode, on the input it showed.
        for (size_t i = 0; i < kDisplays; ++i) {
            before[i] = "DV1 " + AskText(m_wall->Display(i), "QPC:MEN");
        }
        break;
    }
    case PatternPath::Exit: {
        ASSERT_NO_FATAL_FAILURE(ExitThroughMenu(*frame, frame->WallCommands(), [](int&) { return false; }));
        ASSERT_TRUE(ProcessEventsUntil([&] { return !frame->isVisible(); }));
        SaveScreenshot(*frame, QStringLiteral("testpatterninput-%1.png").arg(row.name));
        frame.reset();
        break;
    }
    }
    if (frame) {
        SettleEvents();
        SaveScreenshot(*frame, QStringLiteral("testpatterninput-%1.png").arg(row.name));
    }

    for (size_t i = 0; i < kDisplays; ++i) {
        CSimDisplay& display = m_wall->Display(i);
        SCOPED_TRACE("display " + std::to_string(i));
        // The display shows the input (and picture mode) it showed: no request moved it.
        EXPECT_EQ(AskText(display, "QMI") + " " + AskText(display, "QPC:MEN"), before[i]);
        if (i >= reached) {
            EXPECT_EQ(InputSelections(display), "");
            continue;
        }
        EXPECT_GE(CountReceived(display, "$SP:PTN"), 1);
        // The pattern's request is followed by the input the display shows, asked first.
        EXPECT_EQ(InputSelections(display), "IMS:DV1 (asked)\n");
    }
    if (frame) {
        frame->close();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TestPatternInputTest,
    ::testing::Values(PatternRow{"Type4Chosen", 4, "127.0.238.1", PatternPath::Choose},
                      PatternRow{"Type4Off", 4, "127.0.238.11", PatternPath::Off},
                      PatternRow{"Type4ColourWindows", 4, "127.0.238.21", PatternPath::External},
                      PatternRow{"Type4MeasureOn", 4, "127.0.238.31", PatternPath::MeasureOn},
                      PatternRow{"Type4MeasureOff", 4, "127.0.238.41", PatternPath::MeasureOff},
                      PatternRow{"Type4PictureMode", 4, "127.0.238.51", PatternPath::PictureMode},
                      PatternRow{"Type4ExitWithoutSaving", 4, "127.0.238.61", PatternPath::Exit},
                      PatternRow{"Type24Chosen", 24, "127.0.238.71", PatternPath::Choose},
                      PatternRow{"Type24ExitWithoutSaving", 24, "127.0.238.81", PatternPath::Exit}),
    [](const ::testing::TestParamInfo<PatternRow>& info) { return info.param.name; });
