// The sweep over the layout window's and the calibration page's own controls. The layout window is
// opened with the main window's Tiling button on a wall of two displays side by side, showing a
// test pattern (types 4, 24 with its multi-input page, 10 with the auto setups, and 1); the
// calibration page works on the first display of two, read by the simulated meter (types 4 and 5,
// whose gamma choices differ, and 1, whose meter reads the PC's colour windows). Every control
// each window holds must have its row; each row changes the displays at their remotes, presses the
// control as a user does and asks the displays afterwards: they hold what they showed before but
// for the row's declared keys. Simulated displays on loopback, block 127.0.244.x, with the
// program's clock faked.

#include "tests/model/calibrationsimfixture.h"
#include "tests/view/calibration/calibrationpagesupport.h"
#include "tests/view/layout/sidebysidewalltest.h"
#include "tests/view/onemonitor.h"
#include "tests/view/sweep/controlsweep.h"
#include "view/common/dialogids.h"
#include "view/common/waitdialog.h"
#include "view/layout/multiinputpanel.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using quilvane::test::UserChoose;
using quilvane::test::UserClick;
using quilvane::test::UserType;
using sweep::Press;
using sweep::Row;

namespace {

enum class Window { Layout, Calibration };

struct SweepCase {
    const char* name;
    Window window;
    int modelType;
    const char* address;
};

void PrintTo(const SweepCase& c, std::ostream* out)
{
    *out << c.name;
}

// "ctl<id>": the name the sweep finds a control of a dialog template under.
std::string Ctl(int id)
{
    return "ctl" + std::to_string(id);
}

// A row pressed as press says, meant to change declared.
Row Plain(std::string control, Press press = Press::Click, std::vector<std::string> declared = {},
          std::deque<int> answers = {}, std::string label = "")
{
    return sweep::Pressed(std::move(control), press, std::move(declared), std::move(answers), std::move(label));
}

// A row of the user's own steps.
Row Steps(std::string control, std::vector<std::string> declared, std::deque<int> answers, std::function<void()> run,
          std::string label)
{
    Row row = Plain(std::move(control), Press::Run, std::move(declared), std::move(answers), std::move(label));
    row.run = std::move(run);
    return row;
}

// The questions of a control answered yes and no: two rows, told apart by their label.
std::vector<Row> BothWays(const std::string& control, std::vector<std::string> declared, std::deque<int> yes)
{
    return {Plain(control, Press::Click, std::move(declared), std::move(yes), "answered yes"),
            Plain(control, Press::Click, {}, {7}, "answered no")};
}

// A click at a button that runs a modal job while the click lasts, with the job's wait dialog
// cancelled by the user once it shows and ready() holds (a continuous measurement ends only so).
void ClickAndCancelWait(QWidget* button, const std::function<bool()>& ready)
{
    QTimer cancel;
    cancel.setInterval(5);
    QObject::connect(&cancel, &QTimer::timeout, [&cancel, &ready] {
        if (!ready())
            return;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* wait = qobject_cast<CWaitDialog*>(window);
            if (wait == nullptr || !wait->isVisible())
                continue;
            auto* button = qobject_cast<QPushButton*>(wait->GetDlgItem(IDCANCEL));
            if (button != nullptr && button->isVisible() && UserClick(button))
                cancel.stop();
        }
    });
    cancel.start();
    EXPECT_TRUE(UserClick(button));
    cancel.stop();
}

class LayoutCalibrationSweep : public SideBySideWallTest, public ::testing::WithParamInterface<SweepCase> {
protected:
    // Runs rows over the window that current gives at each row (a window may close and open again).
    void RunRows(const std::vector<Row>& rows, const std::function<QWidget*()>& current, int modelType,
                 const char* window, size_t found)
    {
        sweep::Sweeper sweeper{*m_wall, m_boxes, modelType};
        for (const Row& row : rows) {
            QWidget* root = current();
            ASSERT_NE(root, nullptr) << row.control << ": the window is gone";
            sweeper.RunRow(row, sweep::FindControls(root));
        }
        std::cout << window << " type " << modelType << ": controls found " << found << ", rows " << rows.size()
                  << ", pressed " << sweeper.pressed << ", not pressed " << sweeper.notPressed << "\n";
    }

    void SweepLayout(const SweepCase& c);
    void SweepCalibration(const SweepCase& c);

    std::string m_targetFile = m_folder.path().toStdString() + "/targets.dsc";
};

// The layout window's rows. What the window is for is the tiling record of each display ("QDC:EXP");
// its combos and edits only change what the window shows until Apply sends it.
void LayoutCalibrationSweep::SweepLayout(const SweepCase& c)
{
    CMainFrame frame(m_commands);
    if (IsFirstGenerationModel()) {
        ASSERT_NO_FATAL_FAILURE(OpenFirstGenerationWindow(frame));
    } else {
        OpenFileWindow(frame);
    }
    CMainControlPanel* main = frame.View()->MainControlPanel();
    // The layout's jobs refresh a test pattern: one shows, chosen as a user does.
    ASSERT_NO_FATAL_FAILURE(Choose(main, CMainControlPanel::kTestModeId, 1));
    ASSERT_NO_FATAL_FAILURE(Choose(main, CMainControlPanel::kTestPatternId, TestPatternRed));
    CLayoutDialog* opened = OpenLayoutWindow(main, m_boxes.Box());
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(opened->LayoutPanel()->Items().size(), kDisplays);
    // The window open now: Initialize closes it and the main panel opens it again, answering its
    // questions from the same script.
    main->openLayoutDialog = [main, open = main->openLayoutDialog, this] {
        open();
        if (auto* reopened = qobject_cast<CLayoutDialog*>(main->layoutDialog.data()))
            reopened->SetMessageBox(m_boxes.Box());
    };
    const auto dialog = [main]() -> CLayoutDialog* {
        auto* shown = qobject_cast<CLayoutDialog*>(main->layoutDialog.data());
        return shown != nullptr && shown->isVisible() ? shown : nullptr;
    };
    const auto reopen = [&] {
        if (dialog() == nullptr) {
            ASSERT_NE(OpenLayoutWindow(main, m_boxes.Box()), nullptr);
        }
    };
    // The tiling record (the first generation's frame 0x22), the frame control, the reverse scan, and
    // the orientation the window's orientation combo gives the displays.
    const std::vector<std::string> tiling = {"QDC:EXP", "QSU:DOR", "QDC:FCT", "QDC:RVS", "bin:22"};
    // The multi-input settings: the multi-screen mode and its sub-windows' sources and sound, and
    // the four-input layout ("MDC:4IN").
    const std::vector<std::string> multiInput = {"QDC:MSC", "QDC:4IN"};

    std::vector<Row> rows;
    // Each tile's check box ticks its display in the main panel's list: unticked, then ticked again;
    // the current display's stays ticked, as it is always a target.
    for (size_t tile = 0; tile < kDisplays; ++tile) {
        rows.push_back(Steps(Ctl(CLayoutItem::kCheckId), {}, {}, [dialog, tile] {
                            CLayoutItem* item = dialog()->LayoutPanel()->Items()[tile];
                            auto* check = item->findChild<QCheckBox*>();
                            ASSERT_NE(check, nullptr);
                            ASSERT_TRUE(UserClick(check));
                            if (item->Device() == GetDisplayDeviceManager().GetCurrentDevice()) {
                                EXPECT_TRUE(check->isChecked());
                                return;
                            }
                            ASSERT_TRUE(ProcessEventsUntil([check] { return !check->isChecked(); }));
                            ASSERT_TRUE(UserClick(check));
                            ASSERT_TRUE(ProcessEventsUntil([check] { return check->isChecked(); }));
                        }, "tile " + std::to_string(tile)));
    }
    // A tile clicked selects its display.
    rows.push_back(Steps("tile", {}, {}, [dialog] {
                        ASSERT_TRUE(UserClick(dialog()->LayoutPanel()->Items()[1]));
                    }, "second tile clicked"));
    // A tile dragged onto the other's cell: the two swap, and the dragged one's display is selected.
    rows.push_back(Steps("tile", {}, {},
                         [dialog] {
                             CLayoutPanel* panel = dialog()->LayoutPanel();
                             CLayoutItem* dragged = panel->Items()[0];
                             const int from = dragged->Position();
                             const int to = panel->Items()[1]->Position();
                             const QPoint start(10, 10);
                             QTest::mousePress(dragged, Qt::LeftButton, {}, start);
                             QTest::mouseMove(dragged, start + QPoint(CLayoutItem::kDragThreshold + 1, 0));
                             const LayoutRect cell = panel->CellOf(to);
                             const QPoint target =
                                 dragged->mapFrom(panel, QPoint(cell.x + cell.width / 2, cell.y + cell.height / 2));
                             QTest::mouseMove(dragged, target);
                             QTest::mouseRelease(dragged, Qt::LeftButton, {}, target);
                             ASSERT_TRUE(ProcessEventsUntil([&] {
                                 return dragged->Position() == to && panel->Items()[1]->Position() == from;
                             }));
                         },
                         "first tile dragged onto the second"));
    rows.push_back(Plain(Ctl(CLayoutDialog::kUncheckAllId)));
    rows.push_back(Plain(Ctl(CLayoutDialog::kCheckAllId)));
    rows.push_back(Plain(Ctl(CLayoutPanel::kOrientationComboId), Press::ChooseOther));
    rows.push_back(Plain(Ctl(CLayoutDialog::kApplyId), Press::Click, tiling, {}, "portrait"));
    rows.push_back(Plain(Ctl(CLayoutPanel::kOrientationComboId), Press::ChooseOther, {}, {}, "back"));
    // (Two tiles keep their places in any count the combos offer: no question comes.)
    rows.push_back(Plain(Ctl(CLayoutPanel::kHComboId), Press::ChooseOther));
    rows.push_back(Plain(Ctl(CLayoutPanel::kVComboId), Press::ChooseOther));
    if (GetLayoutFeatureSet() == 0) {
        rows.push_back(Plain(Ctl(CLayoutPanel::kFrameCompComboId), Press::ChooseOther));
    } else {
        rows.push_back(Plain(Ctl(CLayoutPanel::kBezelHEditId), Press::TypeOther));
        rows.push_back(Plain(Ctl(CLayoutPanel::kBezelVEditId), Press::TypeOther));
        // The bezel edits' spin arrows.
        for (const int spin : {CLayoutPanel::kBezelHSpinId, CLayoutPanel::kBezelVSpinId}) {
            for (const char* arrow : {"/QToolButton#0", "/QToolButton#1"})
                rows.push_back(Plain(Ctl(spin) + arrow));
        }
    }
    if (GetLayoutFeatureSet() == 5 || GetLayoutFeatureSet() == 16) {
        rows.push_back(Plain(Ctl(CLayoutPanel::kFrameControlComboId), Press::ChooseOther));
        rows.push_back(Plain(Ctl(CLayoutPanel::kMultiComboId), Press::ChooseOther));
    }
    if (GetLayoutFeatureSet() == 5) {
        rows.push_back(Plain(Ctl(CLayoutPanel::kReverseScanComboId), Press::ChooseOther));
        rows.push_back(Plain(Ctl(CLayoutPanel::kFrameControlAutoId), Press::Click, tiling));
        rows.push_back(Plain(Ctl(CLayoutPanel::kReverseScanAutoId), Press::Click, tiling));
    }
    rows.push_back(Plain(Ctl(CLayoutDialog::kApplyId), Press::Click, tiling));
    // The multi-input models' window also has the multi-input page, chosen with the mode combo: its
    // controls are rows too, checked for once the page shows. Its Apply sends the page's settings.
    if (CLayoutDialog::IsMultiInputModel()) {
        rows.push_back(Steps(Ctl(CLayoutDialog::kModeId), {}, {}, [dialog, &rows] {
                                 ASSERT_TRUE(UserChoose(dialog()->ModeCombo(), 1));
                                 ASSERT_TRUE(dialog()->MultiInputPage()->isVisible());
                                 EXPECT_EQ(sweep::Unlisted(sweep::FindControls(dialog()), rows), "");
                             }, "the multi-input page"));
        rows.push_back(Plain(Ctl(CMultiInputPanel::kModeId), Press::ChooseOther));
        rows.push_back(Plain(Ctl(CMultiInputPanel::kSoundId), Press::ChooseOther));
        for (const int input : CMultiInputPanel::kInputIds)
            rows.push_back(Plain(Ctl(input), Press::ChooseOther));
        rows.push_back(Plain(Ctl(CLayoutDialog::kApplyId), Press::Click, multiInput, {}, "the multi-input page"));
        rows.push_back(Steps(Ctl(CLayoutDialog::kModeId), {}, {}, [dialog] {
                                 ASSERT_TRUE(UserChoose(dialog()->ModeCombo(), 0));
                                 ASSERT_TRUE(dialog()->LayoutPanel()->isVisible());
                             }, "the layout page again"));
    }
    // Initialize asks first; its yes clears the records and closes the window, which the main panel
    // opens again (on the multi-input page where the displays show several inputs: no Initialize
    // there, so its no comes first).
    std::vector<Row> initialize = BothWays(Ctl(CLayoutDialog::kInitializeId), tiling, {6});
    rows.insert(rows.end(), initialize.rbegin(), initialize.rend());
    rows.push_back(Steps("reopen", {}, {}, reopen, "the window the main panel opened again"));
    rows.push_back(Plain(Ctl(IDCANCEL), Press::Click, {}, {}, "Close"));

    const std::vector<sweep::Found> found = sweep::FindControls(opened);
    EXPECT_EQ(sweep::Unlisted(found, rows), "");
    ASSERT_NO_FATAL_FAILURE(RunRows(rows, [&]() -> QWidget* {
        CLayoutDialog* shown = dialog();
        return shown != nullptr ? static_cast<QWidget*>(shown) : main;
    }, c.modelType, "layout", found.size()));
    frame.close();
}

// The calibration page's rows. The meter and the targets change nothing on a display; a
// calibration run is meant to change the white balance, gamma tables, colour temperature and
// backlight of the picture mode it calibrates; the estimate and the target measurement measure
// and put back.
void LayoutCalibrationSweep::SweepCalibration(const SweepCase& c)
{
    CMainFrame frame(m_commands);
    const bool first = IsFirstGenerationModel();
    if (first) {
        ASSERT_NO_FATAL_FAILURE(OpenFirstGenerationWindow(frame));
    } else {
        OpenFileWindow(frame);
    }
    BridgedMeters meters(m_wall->Display(0),
                         first ? SimPhotometricDisplay::Generation::First : SimPhotometricDisplay::Generation::Second,
                         first ? FirstGenerationPanel() : SecondGenerationPanel());
    std::unique_ptr<CSubCalibrationPanel> page = ShowCalibrationPage(m_boxes);
    CSubCalibrationPanel* p = page.get();
    // The first generation shows the PC's picture: the meter reads what the colour windows paint.
    std::optional<ScopedOneMonitor> monitor;
    if (first) {
        monitor.emplace();
        meters.meters.SetBeforeReading([p, &meters] {
            if (const std::optional<QRgb> pixel = ColourWindowPixel(p))
                meters.bridge.ShowPcColor(qRed(*pixel), qGreen(*pixel), qBlue(*pixel));
            meters.bridge.Sync();
        });
    }
    p->fileDialog = [this](bool, const std::string&, const std::string&) { return m_targetFile; };
    const auto item = [p](int id) { return p->GetDlgItem(id); };
    // The second generation's white balance, colour temperature and backlight of the calibrated
    // picture mode and its gamma tables; the first generation's video parameters (the contrast that
    // gives the luminance), native gains and offsets, and its calibration frames (gamma tables).
    std::vector<std::string> calibrated = WhiteBalanceKeys();
    // The gamma tables (the second generation's "QWB:GMD" data and "QWB:GMS" its selection), and the
    // run's own markers, which it leaves ended: the measurement session and the pattern generator.
    calibrated.insert(calibrated.end(), {"QPC:TMP", "QPC:BLT", "bin:gamma-table", "bin:32", "bin:56", "bin:E0",
                                         "QWB:GMD", "QWB:GMS", "$SM", "$SP"});

    std::vector<Row> rows;
    const auto add = [&rows](std::vector<Row> more) { rows.insert(rows.end(), more.begin(), more.end()); };
    rows.push_back(Plain(Ctl(CSubCalibrationPanel::kConnectId), Press::Click, {}, {1}));
    // The zero calibration is for the meters that need one: such a meter chosen first.
    rows.push_back(Steps(Ctl(CSubCalibrationPanel::kZeroButtonId), {}, {1, 1}, [p, item] {
                        auto* combo = p->GetDlgItemAs<QComboBox>(CSubCalibrationPanel::kMeterComboId);
                        const int spyder = combo->currentIndex();
                        ASSERT_TRUE(UserChoose(combo, combo->findData(QVariant::fromValue<qint64>(SensorTypeCA410))));
                        ASSERT_TRUE(UserClick(item(CSubCalibrationPanel::kZeroButtonId)));
                        ASSERT_TRUE(UserChoose(combo, spyder));
                    }, "CA-410 chosen first"));
    rows.push_back(Steps(Ctl(CSubCalibrationPanel::kMeasureId), {}, {}, [item] {
                        // Cancelled once the page shows a reading.
                        auto* lv = qobject_cast<QLineEdit*>(item(CSubCalibrationPanel::kLvId));
                        ClickAndCancelWait(item(CSubCalibrationPanel::kMeasureId),
                                           [lv] { return lv->text() != QStringLiteral("--"); });
                    }, "cancelled once it measures"));
    // A run that reaches its target, one that cannot (the page's own target luminance is beyond the
    // display: it puts back what it changed), and one not started.
    rows.push_back(Steps(Ctl(CSubCalibrationPanel::kCalibrationId), calibrated, {6, 6, 1}, [item] {
                        ASSERT_TRUE(UserClick(item(CSubCalibrationPanel::kDefaultTargetId)));
                        ASSERT_TRUE(UserType(item(CSubCalibrationPanel::kLuminanceId), "300"));
                        ASSERT_TRUE(UserClick(item(CSubCalibrationPanel::kCalibrationId)));
                    }, "300 cd/m2 reached"));
    rows.push_back(Steps(Ctl(CSubCalibrationPanel::kCalibrationId), {}, {6, 6, 1}, [this, item, first] {
                        ASSERT_TRUE(UserClick(item(CSubCalibrationPanel::kDefaultTargetId)));
                        // The first generation's own target it reaches: the page's highest is typed.
                        if (first) {
                            ASSERT_TRUE(UserType(item(CSubCalibrationPanel::kLuminanceId), "500"));
                        }
                        ASSERT_TRUE(UserClick(item(CSubCalibrationPanel::kCalibrationId)));
                        ASSERT_FALSE(m_boxes.shown.empty());
                        EXPECT_EQ(m_boxes.shown.back(), "The target luminance is too high.");
                    }, "the page's own target too high"));
    rows.push_back(Plain(Ctl(CSubCalibrationPanel::kCalibrationId), Press::Click, {}, {7}, "not started"));
    add(BothWays(Ctl(CSubCalibrationPanel::kEstimateButtonId), {}, {6, 1, 1}));
    add(BothWays(Ctl(CSubCalibrationPanel::kMeasureTargetId), {}, {6, 1, 1}));
    rows.push_back(Plain(Ctl(CSubCalibrationPanel::kSaveTargetId), Press::Click, {}, {1}));
    add(BothWays(Ctl(CSubCalibrationPanel::kLoadTargetId), {}, {6}));
    add(BothWays(Ctl(CSubCalibrationPanel::kDefaultTargetId), {}, {6}));
    rows.push_back(Plain(Ctl(CSubCalibrationPanel::kLuminanceId), Press::TypeOther));
    for (const int id : CSubCalibrationPanel::kGammaBoxIds)
        rows.push_back(Plain(Ctl(id)));
    for (int i = 0; i < kTargetRows; ++i) {
        rows.push_back(Plain(Ctl(CSubCalibrationPanel::kFirstRowId + i)));
        rows.push_back(Plain(Ctl(CSubCalibrationPanel::kFirstRowEditId + 2 * i), Press::TypeOther));
        rows.push_back(Plain(Ctl(CSubCalibrationPanel::kFirstRowEditId + 2 * i + 1), Press::TypeOther));
    }
    rows.push_back(Plain(Ctl(CSubCalibrationPanel::kUser1CheckId)));
    // The first generation's user colour temperature starts from a base one.
    rows.push_back(Plain(Ctl(CSubCalibrationPanel::kUserBaseComboId), Press::ChooseOther));
    rows.push_back(Plain(Ctl(CSubCalibrationPanel::kUser2CheckId)));
    for (int id = CSubCalibrationPanel::kUser1XId; id <= CSubCalibrationPanel::kUser1XId + 3; ++id)
        rows.push_back(Plain(Ctl(id), Press::TypeOther));
    rows.push_back(Plain(Ctl(CSubCalibrationPanel::kMeterComboId), Press::ChooseOther));

    const std::vector<sweep::Found> found = sweep::FindControls(p);
    EXPECT_EQ(sweep::Unlisted(found, rows), "");
    // Rows of controls the page hides for the model are not pressed.
    std::vector<Row> shown;
    for (const Row& row : rows) {
        if (row.control.rfind("ctl", 0) != 0 || sweep::Sweeper::Locate(found, row.control).widget != nullptr)
            shown.push_back(row);
    }
    ASSERT_NO_FATAL_FAILURE(RunRows(shown, [p] { return p; }, c.modelType, "calibration", found.size()));
    page.reset();
    frame.close();
}

}  // namespace

TEST_P(LayoutCalibrationSweep, EveryControlHoldsWhatTheDisplaysShowedButWhatItIsFor)
{
    const SweepCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartSideBySide(c.modelType, c.address));
    if (c.window == Window::Layout)
        SweepLayout(c);
    else
        SweepCalibration(c);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, LayoutCalibrationSweep,
    ::testing::Values(SweepCase{"LayoutType4", Window::Layout, 4, "127.0.244.1"},
                      SweepCase{"LayoutType24", Window::Layout, 24, "127.0.244.11"},
                      SweepCase{"LayoutType1", Window::Layout, 1, "127.0.244.41"},
                      SweepCase{"LayoutType10", Window::Layout, 10, "127.0.244.61"},
                      SweepCase{"CalibrationType4", Window::Calibration, 4, "127.0.244.21"},
                      SweepCase{"CalibrationType5", Window::Calibration, 5, "127.0.244.31"},
                      SweepCase{"CalibrationType1", Window::Calibration, 1, "127.0.244.51"}),
    [](const ::testing::TestParamInfo<SweepCase>& info) { return info.param.name; });
