// The sweep over the camera adjustment's own controls: every page the simulated camera reaches,
// the wizard's buttons on each, and the end dialog of the run. A wall of two simulated displays of
// type 5 over loopback (block 127.0.240.x), served to the simulated camera by quilvane-sim's scene
// server, with the program's clock faked. Before each press each display is changed at its own
// remote; after it each must hold what it showed, but for the row's declared keys.

#include "model/adjustmentstore.h"
#include "model/autoadjustment.h"
#include "sim/simsceneserver.h"
#include "tests/model/autoadjust/adjustwall.h"
#include "tests/view/autoadjust/autoadjusttestsupport.h"
#include "tests/view/sweep/controlsweep.h"
#include "view/autoadjust/adjustresultdialog.h"
#include "view/autoadjust/autoadjustcameraconnection.h"
#include "view/autoadjust/autoadjustcamerasetup.h"
#include "view/autoadjust/autoadjustcommand.h"
#include "view/autoadjust/autoadjustcopysettingpanel.h"
#include "view/autoadjust/autoadjustdisplayselectionpanel.h"
#include "view/autoadjust/autoadjustend.h"
#include "view/autoadjust/autoadjustlayoutpanel.h"
#include "view/autoadjust/autoadjustmsgbox.h"
#include "view/autoadjust/autoadjustprogress.h"
#include "view/autoadjust/autoadjustretouchpanel.h"
#include "view/layout/layoutitem.h"
#include "view/layout/layoutpanel.h"

#include <QListWidget>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace {

using sweep::Press;
using sweep::Row;

std::string Ctl(int id)
{
    return "ctl" + std::to_string(id);
}

// The wizard's own buttons share their ids with controls of some pages (the camera page's shutter,
// ISO and f-number): they are named apart.
std::string Wizard(int id)
{
    return "wizard/" + Ctl(id);
}

// What the run writes: the white balance it matches (of every colour temperature and input it
// copies to) and the backlight it levels; and, as it ends, the picture mode it adjusts in, whose
// backlight, colour temperature and gamma of the mode shown are put to their factory values.
const std::vector<std::string> kRunWrites = {"QWB:RGN", "QWB:GGN", "QWB:BGN", "QWB:RBS", "QWB:GBS", "QWB:BBS",
                                             "QPC:BLT", "QPC:TMP", "QWB:GMM", "QPC:MEN"};
// The end of a retouch: its white balance kept, and the white pattern and the adjustment state the
// page set up when it was entered taken away.
const std::vector<std::string> kRetouchEnd = {"QWB:RGN", "QWB:GGN", "QWB:BGN", "$SP:", "$SM:"};
// The displays' own test pattern, which the pages' test-pattern boxes show and take away.
const std::string kPattern = "$SP:";
// What a retouch step writes: the gains of the white balance shown.
const std::vector<std::string> kRetouchWrites = {"QWB:RGN", "QWB:GGN", "QWB:BGN"};

// A row by its parts (the table's rows name only what they need).
Row PressedRow(const std::string& control, Press press = Press::Click, const std::string& label = {},
            std::vector<std::string> declared = {})
{
    Row row;
    row.control = control;
    row.press = press;
    row.label = label;
    row.declared = std::move(declared);
    return row;
}
Row Steps(const std::string& control, std::function<void()> run, const std::string& label = {},
          std::vector<std::string> declared = {})
{
    Row row = PressedRow(control, Press::Run, label, std::move(declared));
    row.run = std::move(run);
    return row;
}
Row NotPressed(const std::string& control, const std::string& reason)
{
    Row row = PressedRow(control, Press::NotPressed);
    row.reason = reason;
    return row;
}

class AutoAdjustSweepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(wall.WriteTiling(2, 1));
        server = std::make_unique<CSimSceneServer>("127.0.240.1", 0,
                                                   std::vector<CSimDisplay*>{&wall.Display(0), &wall.Display(1)});
        std::string error;
        ASSERT_TRUE(server->Start(error)) << error;
        setenv("QUILVANE_SIM_SCENE", (server->Address() + ":" + std::to_string(server->Port())).c_str(), 1);
        ClearStores();
    }
    void TearDown() override
    {
        CloseWizard();
        unsetenv("QUILVANE_SIM_SCENE");
        ClearStores();
    }
    static void ClearStores()
    {
        BeforeAdjustmentStore().clear();
        AdjustmentResultStore().clear();
        AdjustmentDataStore().clear();
        LastAdjustedDisplays().clear();
    }

    // A wizard as the program builds it, its questions answered from the sweeper's answers, the
    // run's end dialog the real one: swept once when sweepEnd is set, else closed with its OK.
    void OpenWizard()
    {
        adjustment = std::make_unique<CAutoAdjustment>();
        adjustment->SetWorkFolder(wall.folder / "WorkTemp/");
        wizard = CAutoAdjustCommand::BuildWizard(nullptr, *adjustment);
        wizard->InitDialog();
        static_cast<CAutoAdjustDisplaySelectionPanel*>(wizard->Page(0))->messageBox = boxes.Box();
        static_cast<CAutoAdjustLayoutPanel*>(wizard->Page(1))->messageBox = boxes.Box();
        setup = static_cast<CAutoAdjustCameraSetup*>(wizard->Page(4));
        setup->showAutoFocusError = [](QWidget*) { ADD_FAILURE() << "auto focus failed"; };
        auto* progress = static_cast<CAutoAdjustProgress*>(wizard->Page(6));
        progress->messageBox = boxes.Box();
        progress->showRunMessage = [](QWidget*, const QString&, const QString& text, int) {
            ADD_FAILURE() << "the run asked: " << text.toStdString();
            return CAutoAdjustMsgBox::kFinish;
        };
        progress->runEndDialog = [this](QWidget* owner, CAutoAdjustment* run) {
            CAutoAdjustEnd end(owner);
            end.adjustment = run;
            end.messageBox = boxes.Box();
            if (sweepEnd) {
                // Shown without its own loop, so that each row's job is seen to end; its last row
                // closes it as the user's press does.
                sweepEnd = false;
                end.show();
                PumpEvents();
                SweepEndDialog(end);
                EXPECT_TRUE(PumpUntil([&end] { return !end.isVisible(); }, 10000));
                return end.result();
            }
            WhenModalShown press([&end] { return &end; }, [&](QWidget*) {
                EXPECT_TRUE(quilvane::test::UserClick(end.GetDlgItemAs<QPushButton>(IDOK)));
            });
            return end.DoModal();
        };
        retouch = static_cast<CAutoAdjustRetouchPanel*>(wizard->Page(7));
        retouch->messageBox = boxes.Box();
        wizard->show();
        PumpEvents();
    }
    void CloseWizard()
    {
        if (wizard == nullptr)
            return;
        // A run's end closes the wizard by a posted message.
        if (wizard->CurrentPage() == 6)
            PumpUntil([&] { return !wizard->isVisible(); }, 10000);
        PumpEvents();
        const std::string shots = setup->ShotFolder();
        wizard.reset();
        std::error_code ignored;
        std::filesystem::remove_all(shots, ignored);
        adjustment.reset();
    }

    // The page's controls and the wizard's buttons shown with it, the wizard's named apart.
    std::vector<sweep::Found> Controls()
    {
        std::vector<QWidget*> pages;
        for (int i = 0; i < wizard->PageCount(); ++i)
            pages.push_back(wizard->Page(i));
        std::vector<sweep::Found> found = sweep::FindControls(wizard.get(), pages);
        for (sweep::Found& f : found)
            f.name = "wizard/" + f.name;
        for (sweep::Found& f : sweep::FindControls(wizard->Page(wizard->CurrentPage())))
            found.push_back(f);
        return found;
    }
    // Every control of the page shown has its row; each row is run in the table's order.
    void SweepPage(int page, const std::vector<Row>& rows)
    {
        SCOPED_TRACE("page " + std::to_string(page));
        ASSERT_EQ(wizard->CurrentPage(), page);
        std::vector<sweep::Found> found = Controls();
        EXPECT_EQ(sweep::Unlisted(found, rows), "");
        const size_t controls = found.size();
        const int pressedBefore = sweeper.pressed;
        const int notPressedBefore = sweeper.notPressed;
        for (const Row& row : rows) {
            // A press may rebuild or move between pages: the controls are found again.
            found = Controls();
            sweeper.RunRow(row, found);
        }
        std::cout << "page " << page << ": " << controls << " controls, " << rows.size() << " rows, "
                  << sweeper.pressed - pressedBefore << " pressed, " << sweeper.notPressed - notPressedBefore
                  << " not pressed\n";
    }

    QWidget* Item(int id) { return wizard->Page(wizard->CurrentPage())->GetDlgItem(id); }
    void Click(QWidget* w) { EXPECT_TRUE(quilvane::test::UserClick(w)) << sweep::NameOf(w); }
    void ClickWizard(int id) { Click(wizard->GetDlgItem(id)); PumpEvents(); }
    void ClickRow(int listId, int row)
    {
        EXPECT_TRUE(quilvane::test::UserClickRow(qobject_cast<QAbstractItemView*>(Item(listId)), row));
    }
    void WaitCameraPage()
    {
        EXPECT_TRUE(PumpUntil([&] { return !setup->IsWorkerRunning(); }, 120000));
        PumpEvents();
    }
    // Back to the page before, then Next to this one again.
    Row BackAndNext()
    {
        return Steps(Wizard(CWizardDialog::kBackId), [this] {
            const int page = wizard->CurrentPage();
            ClickWizard(CWizardDialog::kBackId);
            EXPECT_EQ(wizard->CurrentPage(), page - 1);
            ClickWizard(CWizardDialog::kNextId);
            EXPECT_EQ(wizard->CurrentPage(), page);
        }, "back, then next again");
    }
    // Ticks a box and ticks it off again: the choice alone, nothing sent.
    Row Toggle(int id)
    {
        return Steps(Ctl(id), [this, id] {
            Click(Item(id));
            Click(Item(id));
        });
    }

    // Another item chosen, then the one shown before: the user changes the layout's picture and
    // his mind.
    Row ChooseAndBack(int id)
    {
        return Steps(Ctl(id), [this, id] {
            auto* combo = qobject_cast<QComboBox*>(Item(id));
            ASSERT_NE(combo, nullptr);
            const int shown = combo->currentIndex();
            EXPECT_TRUE(quilvane::test::UserChoose(combo, (shown + 1) % combo->count()));
            PumpEvents();
            EXPECT_TRUE(quilvane::test::UserChoose(combo, shown));
            PumpEvents();
        }, "another, then the one before");
    }

    // The pages from the first to the notice, each swept, and the run.
    void SweepToTheNotice();
    // The pages from the first to the notice, walked as a user walks them.
    void WalkToTheNotice();
    // The notice's Next: the run, to its end dialog and past it.
    Row TheRun(std::vector<std::string> declared, const std::string& label);
    // Every control of a dialog has its row; each row is run in the table's order.
    void SweepDialog(const char* name, QWidget& dialog, const std::vector<Row>& rows)
    {
        const std::vector<sweep::Found> found = sweep::FindControls(&dialog);
        EXPECT_EQ(sweep::Unlisted(found, rows), "") << name;
        const int pressedBefore = sweeper.pressed;
        const int notPressedBefore = sweeper.notPressed;
        for (const Row& row : rows)
            sweeper.RunRow(row, found);
        std::cout << name << ": " << found.size() << " controls, " << rows.size() << " rows, "
                  << sweeper.pressed - pressedBefore << " pressed, " << sweeper.notPressed - notPressedBefore
                  << " not pressed\n";
    }
    void SweepEndDialog(CAutoAdjustEnd& end);
    void SweepResultDialog(CAdjustResultDialog& dialog);
    std::vector<Row> SelectionRows(bool resultOffered);
    void SweepRetouchPage();

    AdjustWall wall{5, 2, "127.0.240.1"};
    std::unique_ptr<CSimSceneServer> server;
    std::unique_ptr<CAutoAdjustment> adjustment;
    std::unique_ptr<CWizardDialog> wizard;
    CAutoAdjustCameraSetup* setup = nullptr;
    CAutoAdjustRetouchPanel* retouch = nullptr;
    ScriptedBoxes boxes;
    sweep::Sweeper sweeper{*wall.m_wall, boxes, 5};
    bool sweepEnd = false;
};

// The first page's rows; its result button is offered once an adjustment has a result.
std::vector<Row> AutoAdjustSweepTest::SelectionRows(bool resultOffered)
{
    using Selection = CAutoAdjustDisplaySelectionPanel;
    return {
        Steps(Ctl(Selection::kConnectedId), [this] { ClickRow(Selection::kConnectedId, 0); }),
        PressedRow(Ctl(Selection::kAddId)),
        Steps(Ctl(Selection::kAdjustedId), [this] { ClickRow(Selection::kAdjustedId, 0); }),
        PressedRow(Ctl(Selection::kDelId)),
        PressedRow(Ctl(Selection::kAddAllId)),
        PressedRow(Ctl(Selection::kTestPatternId), Press::Click, "on", {kPattern}),
        PressedRow(Ctl(Selection::kTestPatternId), Press::Click, "off", {kPattern}),
        resultOffered ? PressedRow(Ctl(Selection::kLatestResultId))
                      : NotPressed(Ctl(Selection::kLatestResultId),
                                   "shown disabled: no adjustment has a result yet (pressed in a test of its own)"),
        NotPressed(Wizard(CWizardDialog::kBackId), "on the first page it closes the wizard; Back is pressed on every later page"),
        PressedRow(Wizard(CWizardDialog::kNextId)),
    };
}

// The latest result's dialog: each view shows white and puts the values it names on the displays,
// which keep the last one; OK takes the white away.
void AutoAdjustSweepTest::SweepResultDialog(CAdjustResultDialog& dialog)
{
    SCOPED_TRACE("result dialog");
    const std::vector<std::string> view = {"QWB:RGN", "QWB:GGN", "QWB:BGN", "QWB:RBS", "QWB:GBS", "QWB:BBS", "QPC:BLT", kPattern};
    // The first view prepares the displays of an adjustment that turned their on-screen display off
    // when it started; the remote switched it off again: that may be the adjustment's own doing,
    // so what the displays showed before it started is given back.
    std::vector<std::string> firstView = view;
    firstView.push_back("QSP:OSD");
    const std::vector<Row> rows = {
        PressedRow(Ctl(CAutoAdjustEnd::kBeforeId), Press::Click, "the first view", firstView),
        PressedRow(Ctl(CAutoAdjustEnd::kAfterId), Press::Click, {}, view),
        NotPressed(Ctl(CAutoAdjustEnd::kAfterRetouchId), "shown disabled: nothing is retouched"),
        PressedRow(Ctl(IDOK), Press::Click, {}, {kPattern}),
    };
    SweepDialog("result dialog", dialog, rows);
}

void AutoAdjustSweepTest::SweepToTheNotice()
{
    SweepPage(0, SelectionRows(false));
    using Layout = CAutoAdjustLayoutPanel;
    SweepPage(1, {
        BackAndNext(),
        ChooseAndBack(CLayoutPanel::kHComboId),
        ChooseAndBack(CLayoutPanel::kVComboId),
        ChooseAndBack(CLayoutPanel::kOrientationComboId),
        PressedRow(Ctl(Layout::kApplyId)),
        PressedRow(Ctl(Layout::kTestPatternId), Press::Click, "on", {kPattern}),
        PressedRow(Ctl(Layout::kTestPatternId), Press::Click, "off", {kPattern}),
        PressedRow(Ctl(Layout::kManualId)),
        PressedRow(Ctl(Layout::kTargetComboId), Press::ChooseOther),
        PressedRow(Ctl(Layout::kAutoId)),
        PressedRow(Ctl(Layout::kLuminanceId), Press::TypeOther),
        PressedRow(Ctl(Layout::kSpinId) + "/QToolButton#0"),
        PressedRow(Ctl(Layout::kSpinId) + "/QToolButton#1"),
        PressedRow(Wizard(CWizardDialog::kNextId)),
    });
    std::vector<Row> copy = {BackAndNext()};
    for (int id : CAutoAdjustCopySettingPanel::kBoxIds) {
        if (Item(id)->isVisibleTo(wizard->Page(2)))
            copy.push_back(Toggle(id));
    }
    copy.push_back(PressedRow(Wizard(CWizardDialog::kNextId)));
    SweepPage(2, copy);
    SweepPage(3, {
        BackAndNext(),
        PressedRow(Ctl(CAutoAdjustCameraConnection::kConnectId)),
        PressedRow(Wizard(CWizardDialog::kNextId)),
    });
    using Setup = CAutoAdjustCameraSetup;
    const auto waitCamera = [this](int id) {
        return [this, id] {
            Click(Item(id));
            WaitCameraPage();
        };
    };
    SweepPage(4, {
        BackAndNext(),
        PressedRow(Ctl(Setup::kManualId), Press::Click, "on"),
        PressedRow(Ctl(Setup::kWhiteBalanceId), Press::ChooseOther),
        PressedRow(Ctl(Setup::kShutterId), Press::ChooseOther),
        PressedRow(Ctl(Setup::kIsoId), Press::ChooseOther),
        PressedRow(Ctl(Setup::kFNumberId), Press::ChooseOther),
        Steps(Ctl(Setup::kTestShotId), waitCamera(Setup::kTestShotId)),
        PressedRow(Ctl(Setup::kManualId), Press::Click, "off"),
        Steps(Ctl(Setup::kAutoSetupId), waitCamera(Setup::kAutoSetupId)),
        PressedRow(Wizard(CWizardDialog::kNextId)),
    });
    // The remote switches the on-screen display off before the run, where the wizard found it on
    // when it opened and turned it off: off may be the wizard's own doing, so the run gives back
    // what the display showed before the wizard (the other way round is a test of its own).
    std::vector<std::string> run = kRunWrites;
    run.push_back("QSP:OSD");
    SweepPage(5, {BackAndNext(), TheRun(run, "the run, the on-screen display off at the remote")});
}

Row AutoAdjustSweepTest::TheRun(std::vector<std::string> declared, const std::string& label)
{
    return Steps(Wizard(CWizardDialog::kNextId), [this] {
        ClickWizard(CWizardDialog::kNextId);
        // The run's page: its one control is the run's Cancel.
        ASSERT_EQ(wizard->CurrentPage(), 6);
        EXPECT_EQ(sweep::Unlisted(Controls(), {NotPressed(Wizard(CWizardDialog::kCancelId),
                                                          "the run on the program's clock ends before a user's press "
                                                          "can be known to land in it")}),
                  "");
        ASSERT_TRUE(PumpUntil([&] { return wizard->CurrentPage() == 7 || !wizard->isVisible(); }, 240000));
        // The end dialog's OK closes the wizard.
        EXPECT_TRUE(PumpUntil([&] { return !wizard->isVisible(); }, 10000));
    }, label, std::move(declared));
}

void AutoAdjustSweepTest::WalkToTheNotice()
{
    Click(Item(CAutoAdjustDisplaySelectionPanel::kAddAllId));
    for (int page = 0; page < 3; ++page)
        ClickWizard(CWizardDialog::kNextId);
    ASSERT_EQ(wizard->CurrentPage(), 3);
    Click(Item(CAutoAdjustCameraConnection::kConnectId));
    ClickWizard(CWizardDialog::kNextId);
    ASSERT_EQ(wizard->CurrentPage(), 4);
    Click(Item(CAutoAdjustCameraSetup::kAutoSetupId));
    WaitCameraPage();
    ClickWizard(CWizardDialog::kNextId);
    ASSERT_EQ(wizard->CurrentPage(), 5);
}

// The end dialog the run shows: each view puts its values on the displays while the dialog shows
// it, the pattern box shows the displays' own pattern, and Retouch leads to the retouch page.
void AutoAdjustSweepTest::SweepEndDialog(CAutoAdjustEnd& end)
{
    SCOPED_TRACE("end dialog");
    const auto press = [&end](int id) { return [&end, id] { EXPECT_TRUE(quilvane::test::UserClick(end.GetDlgItem(id))); }; };
    // A view writes the backlight and white balance of the values it shows.
    const std::vector<std::string> view = {"QWB:RGN", "QWB:GGN", "QWB:BGN", "QWB:RBS", "QWB:GBS", "QWB:BBS", "QPC:BLT"};
    Row cancelled = Steps(Ctl(IDOK), press(IDOK), "the question on the values before answered Cancel");
    cancelled.answers = {IDCANCEL};
    const std::vector<Row> rows = {
        Steps(Ctl(CAutoAdjustEnd::kPatternComboId), [&end] {
            EXPECT_TRUE(quilvane::test::UserChoose(end.PatternCombo(), 1));
        }, "a pattern", {kPattern}),
        Steps(Ctl(CAutoAdjustEnd::kPatternComboId), [&end] {
            EXPECT_TRUE(quilvane::test::UserChoose(end.PatternCombo(), 0));
        }, "none", {kPattern}),
        Steps(Ctl(CAutoAdjustEnd::kBeforeId), press(CAutoAdjustEnd::kBeforeId), {}, view),
        cancelled,
        Steps(Ctl(CAutoAdjustEnd::kAfterId), press(CAutoAdjustEnd::kAfterId), {}, view),
        NotPressed(Ctl(CAutoAdjustEnd::kAfterRetouchId), "shown disabled: nothing is retouched yet"),
        NotPressed(Ctl(IDOK), "ends the wizard: pressed after the run in the pages' sweep, and after the retouch"),
        Steps(Ctl(CAutoAdjustEnd::kRetouchId), press(CAutoAdjustEnd::kRetouchId), {}, {kPattern}),
    };
    SweepDialog("end dialog", end, rows);
}

void AutoAdjustSweepTest::SweepRetouchPage()
{
    using Retouch = CAutoAdjustRetouchPanel;
    ASSERT_TRUE(PumpUntil([&] { return retouch->Layout().Items().at(0)->isVisible(); }));
    // A step of a colour on the display chosen on the page's picture of the wall.
    const auto step = [this](int id) {
        return [this, id] {
            Click(retouch->Layout().Items().at(0));
            PumpEvents();
            Click(Item(id));
        };
    };
    std::vector<Row> rows;
    for (int id = Retouch::kFirstColorId; id <= Retouch::kLastColorId; ++id)
        rows.push_back(Steps(Ctl(id), step(id), {}, kRetouchWrites));
    // The amount of the step last pressed, offered once a colour is pressed.
    rows.push_back(PressedRow(Ctl(Retouch::kAmountComboId), Press::ChooseOther, {}, kRetouchWrites));
    rows.push_back(Steps(Ctl(Retouch::kResetId), step(Retouch::kResetId), {}, kRetouchWrites));
    Row cancelled = Steps(Wizard(CWizardDialog::kNextId), [this] { ClickWizard(CWizardDialog::kNextId); },
                          "finish question answered Cancel");
    cancelled.answers = {IDCANCEL};
    rows.push_back(cancelled);
    Row finish = Steps(Wizard(CWizardDialog::kNextId), [this] {
        ClickWizard(CWizardDialog::kNextId);
        EXPECT_TRUE(PumpUntil([&] { return !wizard->isVisible(); }, 10000));
    }, "finish question answered OK", kRetouchEnd);
    finish.answers = {IDOK};
    rows.push_back(finish);
    SweepPage(7, rows);
}

}  // namespace

TEST_F(AutoAdjustSweepTest, ThePagesTheCameraReachesAndTheRun)
{
    OpenWizard();
    SweepToTheNotice();
    EXPECT_FALSE(wizard->isVisible());
}

TEST_F(AutoAdjustSweepTest, TheRunsEndDialogAndTheRetouchPage)
{
    OpenWizard();
    sweepEnd = true;
    WalkToTheNotice();
    ClickWizard(CWizardDialog::kNextId);
    ASSERT_TRUE(PumpUntil([&] { return wizard->CurrentPage() == 7 || !wizard->isVisible(); }, 240000));
    SweepRetouchPage();
}

// The run answered the other way: the wizard opened on displays whose on-screen display was off,
// and the remote switched it on before the run (the pages' sweep has it switched off): the run
// gives back what the display showed.
TEST_F(AutoAdjustSweepTest, TheRunAfterTheOnScreenDisplayWasSwitchedOnAtTheRemote)
{
    for (size_t i = 0; i < 2; ++i)
        ASSERT_EQ(wall.Ask(i, "OSP:OSD0"), "OSP:OSD0");
    OpenWizard();
    WalkToTheNotice();
    sweeper.round = 1;
    ASSERT_EQ(sweep::RemoteChanges(wall.Display(0), 5, sweeper.round)[3], "OSP:OSD1");
    sweeper.RunRow(TheRun(kRunWrites, "the run, the on-screen display on at the remote"), Controls());
}

// A second wizard after a run: the first page offers the latest result, whose dialog is swept.
TEST_F(AutoAdjustSweepTest, TheLatestResultOnTheFirstPage)
{
    OpenWizard();
    WalkToTheNotice();
    ClickWizard(CWizardDialog::kNextId);
    ASSERT_TRUE(PumpUntil([&] { return !wizard->isVisible(); }, 240000));
    ASSERT_FALSE(AdjustmentResultStore().empty());
    CloseWizard();
    OpenWizard();
    // Shown without its own loop, so that each row's job is seen to end; its OK closes it.
    std::unique_ptr<CAdjustResultDialog> dialog;
    static_cast<CAutoAdjustDisplaySelectionPanel*>(wizard->Page(0))->runResultDialog =
        [&dialog](QWidget* owner, CAutoAdjustment* run, const std::vector<CDisplayDevice*>& displays) {
            dialog = std::make_unique<CAdjustResultDialog>(run, displays, owner);
            dialog->show();
            PumpEvents();
        };
    // The page's other rows are swept in the pages' sweep.
    const std::vector<Row> rows = SelectionRows(true);
    EXPECT_EQ(sweep::Unlisted(Controls(), rows), "");
    const auto result = std::find_if(rows.begin(), rows.end(), [](const Row& row) {
        return row.control == Ctl(CAutoAdjustDisplaySelectionPanel::kLatestResultId);
    });
    ASSERT_NE(result, rows.end());
    sweeper.RunRow(*result, Controls());
    ASSERT_NE(dialog, nullptr);
    SweepResultDialog(*dialog);
    EXPECT_FALSE(dialog->isVisible());
}
