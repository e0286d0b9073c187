// The paths that switch a display for a while and put it back, run after the display was switched
// at its remote (another input, or another picture mode, than the program last read): the
// calibration page's Estimate, its target measurement and its calibration run, and the layout
// window's Apply and Initialize with a test pattern showing. Each puts back what the display showed
// when the path began, asked in the same job (one question of its input per display), not the
// input the program holds. The display, asked over its own protocol afterwards, holds what it held
// before, key by key, but for what the path is meant to change. Simulated displays of types 4, 10
// and 24 on loopback, block 127.0.243.x, with the program's clock faked. The first generation has
// none of these put-backs: its calibration page shows the PC's picture (no input is selected, no
// estimate is offered), its layout refresh selects no input, and types 33 and 34 have no
// calibration page.

#include "tests/model/calibrationsimfixture.h"
#include "tests/simstatecompare.h"
#include "tests/view/calibration/calibrationpagesupport.h"
#include "tests/view/common/userinput.h"
#include "tests/view/layout/sidebysidewalltest.h"
#include "tests/view/mainwindow/wallfiletestsupport.h"
#include "view/layout/layoutdialog.h"
#include "view/layout/layoutitem.h"
#include "view/layout/layoutpanel.h"
#include "view/mainwindow/maincontrolpanel.h"

#include <QComboBox>
#include <QPushButton>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using quilvane::test::UserClick;
using quilvane::test::UserType;

namespace {

enum class Path { Estimate, TargetMeasurement, CalibrationRun, LayoutApply, LayoutInitialize };

struct PutBackRow {
    const char* name;
    int modelType;
    Path path;
    // Sent to the display as its remote sends it: "IMS:DV1", or a picture mode "VPC:MEN…".
    const char* atRemote;
    const char* address;
};

void PrintTo(const PutBackRow& row, std::ostream* out)
{
    *out << row.name;
}

bool IsLayoutPath(Path path)
{
    return path == Path::LayoutApply || path == Path::LayoutInitialize;
}

// The values a path is meant to change, by their query key: the calibration run writes the
// display's gamma tables and white balance and leaves it at 9300K with the backlight it reached;
// the layout writes the tiling. Everything else comes back.
bool MeantToChange(Path path, const std::string& line)
{
    const auto key = [&](const char* k) { return line.find(k) != std::string::npos; };
    switch (path) {
    case Path::CalibrationRun:
        return key("QWB:") || key("QPC:TMP") || key("QPC:BLT") || key("gamma") || key("QWB:GMM");
    case Path::LayoutApply:
    case Path::LayoutInitialize:
        return key("QDC:EXP");
    default:
        return false;
    }
}

class RemoteSwitchPutBackTest : public SideBySideWallTest, public ::testing::WithParamInterface<PutBackRow> {
protected:
    void Start(const PutBackRow& row) { StartSideBySide(row.modelType, row.address); }

    // Tiling pressed; the window once its tiles are placed.
    CLayoutDialog* OpenLayout(CMainControlPanel* main) { return OpenLayoutWindow(main, m_boxes.Box()); }

    // What changed on the display that the path is not meant to change; a value the display fills
    // as it is first asked or set is no change.
    static std::string Unmeant(Path path, const SimDisplayState& before, const SimDisplayState& after)
    {
        std::string changed;
        std::istringstream lines(WithoutFirstFills(Changed(before, after)));
        for (std::string line; std::getline(lines, line);) {
            if (!MeantToChange(path, line)) {
                changed += line + "\n";
            }
        }
        return changed;
    }

    // The input and picture mode the display reports, and whether its pattern generator shows.
    static std::string Shows(CSimDisplay& display)
    {
        const SimDisplayState state = display.State();
        const auto pattern = state.values.find("$SP");
        const bool on = pattern != state.values.end() && pattern->second.rfind("PTN1", 0) == 0;
        return AskText(display, "QMI") + " " + AskText(display, "QPC:MEN") + (on ? " pattern" : "");
    }
};

}  // namespace

TEST_P(RemoteSwitchPutBackTest, ThePathPutsBackWhatTheDisplayShowedAskedInTheSameJob)
{
    const PutBackRow& row = GetParam();
    Start(row);
    CMainFrame frame(m_commands);
    OpenFileWindow(frame);
    CMainControlPanel* main = frame.View()->MainControlPanel();
    const bool layout = IsLayoutPath(row.path);
    // The layout refresh is for displays showing a test pattern: one chosen as a user does.
    if (layout) {
        ASSERT_NO_FATAL_FAILURE(Choose(main, CMainControlPanel::kTestModeId, 1));
        ASSERT_NO_FATAL_FAILURE(Choose(main, CMainControlPanel::kTestPatternId, TestPatternRed));
    }
    // The calibration page works on the display selected (the first); the layout on every tile.
    const size_t reached = layout ? kDisplays : 1;
    std::unique_ptr<BridgedMeters> meters;
    std::unique_ptr<CSubCalibrationPanel> page;
    CLayoutDialog* dialog = nullptr;
    if (layout) {
        dialog = OpenLayout(main);
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->LayoutPanel()->Items().size(), kDisplays);
    } else {
        meters = std::make_unique<BridgedMeters>(m_wall->Display(0), SimPhotometricDisplay::Generation::Second,
                                                 SecondGenerationPanel());
        page = ShowCalibrationPage(m_boxes);
    }
    SettleEvents();

    // The remote at each display, after the program's last question.
    std::vector<SimDisplayState> before;
    std::vector<std::string> shown;
    for (size_t i = 0; i < kDisplays; ++i) {
        CSimDisplay& display = m_wall->Display(i);
        const std::string held = Shows(display);
        AskText(display, row.atRemote);
        shown.push_back(Shows(display));
        ASSERT_NE(shown.back(), held) << row.atRemote;
        before.push_back(display.State());
        display.ClearReceived();
    }

    m_boxes.shown.clear();
    switch (row.path) {
    case Path::Estimate:
        ASSERT_TRUE(UserClick(page->GetDlgItem(CSubCalibrationPanel::kEstimateButtonId)));
        break;
    case Path::TargetMeasurement:
        ASSERT_TRUE(UserClick(page->GetDlgItem(CSubCalibrationPanel::kMeasureTargetId)));
        break;
    case Path::CalibrationRun:
        ASSERT_TRUE(UserType(page->GetDlgItem(CSubCalibrationPanel::kLuminanceId), "300"));
        ASSERT_TRUE(UserClick(page->GetDlgItem(CSubCalibrationPanel::kCalibrationId)));
        break;
    case Path::LayoutApply:
        ASSERT_TRUE(UserClick(dialog->GetDlgItemAs<QPushButton>(CLayoutDialog::kApplyId)));
        break;
    case Path::LayoutInitialize:
        ASSERT_TRUE(UserClick(dialog->GetDlgItemAs<QPushButton>(CLayoutDialog::kInitializeId)));
        break;
    }
    if (layout) {
        // Done once every display got its pattern again.
        ASSERT_TRUE(ProcessEventsUntil([&] {
            for (size_t i = 0; i < kDisplays; ++i) {
                if (CountReceived(m_wall->Display(i), "$SP:PTN") == 0) {
                    return false;
                }
            }
            return true;
        }));
    } else {
        ASSERT_TRUE(ProcessEventsUntil([&] { return !m_boxes.shown.empty(); }));
        const std::set<std::string> completed{"Calibration.CompletedMeasurePleaseTakeOut",
                                              "Calibration.CompletedCalibration"};
        EXPECT_EQ(completed.count(m_boxes.shown.back()), 1U) << m_boxes.shown.back();
    }
    SettleEvents();

    for (size_t i = 0; i < kDisplays; ++i) {
        CSimDisplay& display = m_wall->Display(i);
        SCOPED_TRACE("display " + std::to_string(i));
        // Asked its input once in the job (and only where the path selects one).
        EXPECT_EQ(CountReceived(display, "QMI"), i < reached ? 1 : 0);
        if (std::string(row.atRemote).rfind("IMS:", 0) == 0) {
            EXPECT_EQ(CountReceived(display, "IMS:HM1"), 0);
        }
        const SimDisplayState after = display.State();
        EXPECT_EQ(Unmeant(row.path, before[i], after), "");
        EXPECT_EQ(Shows(display), shown[i]);
    }
    page.reset();
    frame.close();
}

INSTANTIATE_TEST_SUITE_P(
    Remote, RemoteSwitchPutBackTest,
    ::testing::Values(
        PutBackRow{"Type4EstimateInput", 4, Path::Estimate, "IMS:DV1", "127.0.243.1"},
        PutBackRow{"Type10EstimateInput", 10, Path::Estimate, "IMS:DV1", "127.0.243.11"},
        PutBackRow{"Type10EstimatePictureMode", 10, Path::Estimate, "VPC:MENDCM", "127.0.243.21"},
        PutBackRow{"Type4TargetMeasurementInput", 4, Path::TargetMeasurement, "IMS:DV1", "127.0.243.31"},
        PutBackRow{"Type10TargetMeasurementInput", 10, Path::TargetMeasurement, "IMS:DV1", "127.0.243.41"},
        PutBackRow{"Type4CalibrationRunInput", 4, Path::CalibrationRun, "IMS:DV1", "127.0.243.51"},
        PutBackRow{"Type10CalibrationRunInput", 10, Path::CalibrationRun, "IMS:DV1", "127.0.243.61"},
        PutBackRow{"Type4CalibrationRunPictureMode", 4, Path::CalibrationRun, "VPC:MENDYN", "127.0.243.71"},
        PutBackRow{"Type10CalibrationRunPictureMode", 10, Path::CalibrationRun, "VPC:MENVIV", "127.0.243.81"},
        PutBackRow{"Type4LayoutApplyInput", 4, Path::LayoutApply, "IMS:DV1", "127.0.243.91"},
        PutBackRow{"Type24LayoutApplyInput", 24, Path::LayoutApply, "IMS:DV1", "127.0.243.101"},
        PutBackRow{"Type4LayoutInitializeInput", 4, Path::LayoutInitialize, "IMS:DV1", "127.0.243.111"},
        PutBackRow{"Type24LayoutInitializeInput", 24, Path::LayoutInitialize, "IMS:DV1", "127.0.243.121"}),
    [](const ::testing::TestParamInfo<PutBackRow>& info) { return info.param.name; });
