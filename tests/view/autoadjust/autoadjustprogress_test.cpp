// The notice page, the progress page and the wizard's message box: the run's reports become the
// right box and answer, Finish waits for the worker before the restore question, closing asks
// only while the worker runs, and the PC's colour windows show the run's white.

#include "model/adjustmentstore.h"
#include "model/autoadjustment.h"
#include "tests/model/autoadjust/adjustwall.h"
#include "tests/model/autoadjust/runfixture.h"
#include "tests/view/common/userinput.h"
#include "tests/view/autoadjust/autoadjusttestsupport.h"
#include "view/autoadjust/autoadjustmsgbox.h"
#include "view/autoadjust/autoadjustnotify.h"
#include "view/autoadjust/autoadjustprogress.h"
#include "view/mainwindow/colorpanelwindowhelper.h"
#include "view/common/appmessage.h"
#include "view/common/messagebox.h"
#include "view/common/uitext.h"
#include "view/autoadjust/wizarddialog.h"

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

// The progress page in a wizard; the run's own box is the program's, or (the default) a recorder
// answering from runAnswers.
struct ProgressHost {
    explicit ProgressHost(CAutoAdjustment& adjustment, bool programsRunBox = false)
    {
        page = new CAutoAdjustProgress(2, &adjustment, &wizard);
        page->runWaitJob = RunJobDirectly;
        page->messageBox = box.Seam();
        if (programsRunBox) {
            wizard.AddPage(page);
            return;
        }
        page->showRunMessage = [this](QWidget*, const QString& caption, const QString& text, int style) {
            shown.push_back({caption, text, style});
            const int answer = runAnswers.empty() ? CAutoAdjustMsgBox::kFinish : runAnswers.front();
            if (!runAnswers.empty()) {
                runAnswers.pop_front();
            }
            return answer;
        };
        wizard.AddPage(page);
    }
    struct Shown {
        QString caption;
        QString text;
        int style;
    };
    CWizardDialog wizard;
    CAutoAdjustProgress* page;
    ScriptedBox box;
    std::vector<Shown> shown;
    std::deque<int> runAnswers;
};

// A display the run can work on: a tiling record with its position, and every answer slow.
void MakeSlowTile(AdjustWall& wall)
{
    tagTilingInfo tiling{};
    tiling.enable = 1;
    tiling.position = 1;
    wall.devices[0]->SetTilingInfo(&tiling);
    SimFault slow;
    slow.kind = SimFaultKind::Slow;
    slow.delayMs = 40;
    wall.Display(0).SetFault(slow);
}

// The wall's one display, at tiling position 1, selected for a run working in the wall's folder.
void SelectTheTile(AdjustWall& wall, CAutoAdjustment& adjustment)
{
    tagTilingInfo tiling{};
    tiling.enable = 1;
    tiling.position = 1;
    wall.devices[0]->SetTilingInfo(&tiling);
    adjustment.SetSelectedDisplays(wall.devices);
    adjustment.SetWorkFolder(wall.folder / "WorkTemp/");
}

// Asks the question on a thread of its own, as the run does, and returns the reply.
int AskOnWorker(CAutoAdjustment& adjustment, int code)
{
    std::atomic<int> reply{-1};
    std::thread asker([&] { reply = adjustment.AskUser(code); });
    EXPECT_TRUE(PumpUntil([&] { return reply.load() != -1; }));
    asker.join();
    return reply.load();
}

}  // namespace

TEST(AutoAdjustProgress, RunReportsBecomeTheirTextAndButtons)
{
    const struct {
        int code;
        const char* key;
        int style;
    } cases[] = {{-1121, "Error.CanvergeCalculation", 3}, {-116, "Error.CanvergeCalculation", 3},
                 {-112, "Error.CanvergeCalculation", 3}, {-115, "Error.LuminanceTooHigh", 3},
                 {-111, "Error.LuminanceTooHigh", 3},    {-114, "Error.LuminanceTooLow", 2},
                 {-110, "Error.LuminanceTooLow", 2}};
    for (const auto& c : cases) {
        int style = -1;
        EXPECT_EQ(CAutoAdjustProgress::FailureText(c.code, style), UiTextByKey(c.key)) << c.code;
        EXPECT_EQ(style, c.style) << c.code;
    }
}

// Every code a run can end with, without a question, says what went wrong in words first, and the
// code only after it.
TEST(AutoAdjustProgress, EveryFailureSaysItsReasonInWordsBeforeItsCode)
{
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {-107, "The adjustment failed: the camera could not take the white picture at the exposure it set for the "
               "wall (code -107)."},
        {-108, "The adjustment failed: the white balance did not come close enough to the target within the limit "
               "of passes (code -108)."},
        {-109, "The adjustment failed: the backlights did not come close enough to the target within the limit of "
               "passes (code -109)."},
        {-118, "The adjustment failed: the displays could not be found in the camera's pictures of the wall "
               "(code -118)."},
        {-119, "The adjustment failed: the camera could not take or deliver a picture (code -119)."},
        {-125, "The adjustment failed: a file of the adjustment could not be written in its work folder "
               "(code -125)."},
        {-126, "The adjustment failed: a display refused a value or a command, or did not answer (code -126)."},
        {-127, "The adjustment failed: the selected displays' places in the wall's layout are missing or shared "
               "(code -127)."},
        {-128, "The adjustment failed: the picture analysis library is missing or gave an answer the program "
               "cannot use (code -128)."},
        {-3, "The adjustment failed: the program has no description for this failure (code -3)."},
    };
    for (const auto& c : cases) {
        int style = -1;
        EXPECT_EQ(CAutoAdjustProgress::FailureText(c.code, style).toStdString(), c.text);
        EXPECT_EQ(style, CAutoAdjustMsgBox::kFinish) << c.code;
    }
}

TEST(AutoAdjustProgress, RetryRepliesOneFinishRepliesZeroAndAsksRestoreOnlyWithBeforeValues)
{
    ScopedModelType model(5);
    BeforeAdjustmentStore().clear();
    CAutoAdjustment adjustment;
    adjustment.SetDone(1);
    ProgressHost host(adjustment);
    host.wizard.show();
    PumpEvents();
    adjustment.SetProgressWindow(host.page);

    host.runAnswers = {CAutoAdjustMsgBox::kRetry};
    EXPECT_EQ(AskOnWorker(adjustment, kAutoAdjustBacklightTooBright), 1);
    ASSERT_EQ(host.shown.size(), 1U);
    EXPECT_EQ(host.shown[0].caption, UiTextByKey("AutoAdjust.Title"));
    EXPECT_EQ(host.shown[0].text, UiTextByKey("Error.LuminanceTooHigh"));
    EXPECT_EQ(host.shown[0].style, CAutoAdjustMsgBox::kRetry);
    EXPECT_TRUE(host.page->IsTimerRunning());
    PumpEvents();
    EXPECT_TRUE(host.wizard.isVisible());

    // Finish without before-values: no restore question, the wizard closes.
    host.runAnswers = {CAutoAdjustMsgBox::kFinish};
    EXPECT_EQ(AskOnWorker(adjustment, kAutoAdjustBacklightTooBright), 0);
    EXPECT_TRUE(host.box.asked.empty());
    PumpEvents();
    EXPECT_FALSE(host.wizard.isVisible());

    // With before-values the restore question comes (No: nothing is put back).
    host.wizard.show();
    PumpEvents();
    StoreAdjustmentRecord(reinterpret_cast<CDisplayDevice*>(&adjustment), 400, AdjustmentRecord{}, BeforeAdjustmentStore());
    host.box.answers = {IDNO};
    PostAppMessage(host.page, WM_AUTOADJUST_STATUS, 2, kAutoAdjustAreasNotFound);
    PumpEvents();
    ASSERT_EQ(host.shown.size(), 3U);
    EXPECT_EQ(host.shown[2].text.toStdString(), "The adjustment failed: the displays could not be found in the "
                                                 "camera's pictures of the wall (code -118).");
    EXPECT_EQ(host.shown[2].style, CAutoAdjustMsgBox::kFinish);
    EXPECT_EQ(host.box.asked, std::vector<std::string>{"AutoAdjust.RestoreBefore"});
    EXPECT_FALSE(host.wizard.isVisible());
    BeforeAdjustmentStore().clear();
}

TEST(AutoAdjustProgress, FinishWaitsForASlowWorkerBeforeTheRestoreQuestion)
{
    AdjustWall wall(5, 1, "127.0.102.1");
    MakeSlowTile(wall);
    CAutoAdjustment adjustment;
    adjustment.SetSelectedDisplays(wall.devices);
    adjustment.SetWorkFolder(wall.folder / "WorkTemp/");
    ProgressHost host(adjustment);
    host.wizard.show();
    PumpEvents(1);
    ASSERT_TRUE(adjustment.IsWorkerRunning());
    // A report handled while the run still works on its displays: the page waits however long.
    bool runningAtQuestion = true;
    host.page->messageBox = [&](QWidget*, std::string_view, std::string_view, unsigned) {
        runningAtQuestion = adjustment.IsWorkerRunning();
        return IDNO;
    };
    StoreAdjustmentRecord(wall.devices[0], 400, AdjustmentRecord{}, BeforeAdjustmentStore());
    adjustment.Cancel();
    host.page->PostMessage(WM_AUTOADJUST_STATUS, 2, kAutoAdjustAreasNotFound);
    PumpEvents(1);
    EXPECT_FALSE(runningAtQuestion);
    EXPECT_FALSE(adjustment.IsWorkerRunning());
    BeforeAdjustmentStore().clear();
}

// A display that cannot be read: the message says which one and why, on a line of its own under
// the failure's reason.
TEST(AutoAdjustProgress, DisplayFailureNamesTheDisplayUnderTheMessage)
{
    AdjustWall wall(5, 1, "127.0.102.9");
    wall.RefuseCommand(0, "QPC", "BLT");
    CAutoAdjustment adjustment;
    SelectTheTile(wall, adjustment);
    ProgressHost host(adjustment);
    host.wizard.show();
    ASSERT_TRUE(PumpUntil([&] { return !adjustment.IsWorkerRunning() && !host.shown.empty(); }));
    const QStringList lines = host.shown.front().text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    int style = 0;
    EXPECT_EQ(lines[0], CAutoAdjustProgress::FailureText(-126, style));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("(127.0.102.9"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("backlight could not be read"))) << lines[1].toStdString();
}

// A display that refuses the values the run starts it with: the run's box, over the page, says so in
// words with the display and what it refused under it, and the bar behind it stays where the run
// stopped (at the start: 5 %), not at the 100 % the run's end reports.
TEST(AutoAdjustProgress, ARefusedStartShowsTheReasonAndLeavesTheBarWhereTheRunStopped)
{
    AdjustWall wall(5, 1, "127.0.102.200");
    wall.RefuseCommand(0, "VPC", "BLT");
    CAutoAdjustment adjustment;
    SelectTheTile(wall, adjustment);
    ProgressHost host(adjustment, true);
    QString text;
    int barValue = -1;
    QString percent;
    const WhenModalShown finisher([] { return qobject_cast<CAutoAdjustMsgBox*>(QApplication::activeModalWidget()); },
                                  [&](QWidget* shown) {
                                      auto* box = static_cast<CAutoAdjustMsgBox*>(shown);
                                      text = box->GetDlgItemAs<QPlainTextEdit>(CAutoAdjustMsgBox::kTextId)
                                                 ->toPlainText();
                                      barValue = host.page
                                                     ->GetDlgItemAs<QProgressBar>(CAutoAdjustProgress::kProgressBarId)
                                                     ->value();
                                      percent = host.page->PercentText();
                                      EXPECT_TRUE(SaveScreenshot(*box, "autoadjust-run-failed.png"));
                                      EXPECT_TRUE(quilvane::test::UserClick(box->Button(CAutoAdjustMsgBox::kMiddleId)));
                                  });
    host.wizard.show();
    ASSERT_TRUE(PumpUntil([&] { return !adjustment.IsWorkerRunning() && !text.isEmpty() && !host.wizard.isVisible(); }));
    EXPECT_EQ(text.toStdString(), "The adjustment failed: a display refused a value or a command, or did not answer "
                                  "(code -126).\n"
                                  "Pellar Model 5 (127.0.102.200): it refused the adjustment values.");
    EXPECT_EQ(barValue, 5);
    EXPECT_EQ(percent, QStringLiteral("5"));
}

// A wall that does not converge: the message says so under the failure's reason and names the
// displays furthest from the target.
TEST(AutoAdjustProgress, PassLimitNamesTheDisplaysFurthestFromTheTarget)
{
    RunFixture f;
    f.parvel.State().defaultCode = 4006;  // every backlight pass: not converged
    f.parvel.State().ratios = {1.0, 1.25, 1.0, 1.0};
    ProgressHost host(f.adjustment);
    host.wizard.show();
    ASSERT_TRUE(PumpUntil([&] { return !f.adjustment.IsWorkerRunning() && !host.shown.empty(); }));
    const QStringList lines = host.shown.front().text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    int style = 0;
    EXPECT_EQ(lines[0], CAutoAdjustProgress::FailureText(-109, style));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("The wall did not converge within the limit of 10 backlight passes.")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("(127.0.137.2"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("20.0 % too dark"))) << lines[1].toStdString();
}

// A shot the analysis cannot read is a failed capture: the message names the file and says why
// under the failure's reason.
TEST(AutoAdjustProgress, UnreadableShotNamesTheFileUnderTheMessage)
{
    RunFixture f;
    f.parvel.State().defaultCode = 4005;  // the library could not read the image
    ProgressHost host(f.adjustment);
    host.wizard.show();
    ASSERT_TRUE(PumpUntil([&] { return !f.adjustment.IsWorkerRunning() && !host.shown.empty(); }));
    const QStringList lines = host.shown.front().text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    int style = 0;
    EXPECT_EQ(lines[0], CAutoAdjustProgress::FailureText(-119, style));
    // The stand-in camera delivers an empty raw file.
    EXPECT_EQ(lines[1].toStdString(), "The camera's shot " + f.Work("TempFolder/b_test/b_test001.nef") +
                                          " could not be decoded whole: it is not a raw file that can be read.");
}

TEST(AutoAdjustProgress, CloseAfterTheWorkerEndedAsksNothingAndTheCancelQuestionStopsARun)
{
    AdjustWall wall(5, 1, "127.0.102.5");
    CAutoAdjustment adjustment;
    adjustment.SetWorkFolder(wall.folder / "WorkTemp/");
    ProgressHost host(adjustment);
    host.wizard.show();
    // Without displays the run ends at once with its report, and the report closes the wizard (a
    // posted close, handled after the report).
    ASSERT_TRUE(PumpUntil(
        [&] { return !adjustment.IsWorkerRunning() && !host.shown.empty() && !host.wizard.isVisible(); }));

    // A run that still works: closing asks; Cancel keeps it, OK stops it and says so.
    MakeSlowTile(wall);
    adjustment.SetSelectedDisplays(wall.devices);
    host.wizard.show();
    ASSERT_TRUE(adjustment.IsWorkerRunning());
    QWidget* cancel = host.wizard.GetDlgItem(CWizardDialog::kCancelId);
    for (int answer : {2, 1}) {
        bool answered = false;
        const WhenModalShown answerer([&host] { return host.page->CancelQuestion(); },
                                      [&host, &answered, answer](QWidget*) {
                                          CMessageBox* question = host.page->CancelQuestion();
                                          EXPECT_EQ(question->text, UiTextByKey("AutoAdjust.Progress.Cancel"));
                                          EXPECT_TRUE(quilvane::test::UserClick(question->Button(answer)));
                                          answered = true;
                                      });
        ASSERT_TRUE(quilvane::test::UserClick(cancel));
        ASSERT_TRUE(PumpUntil([&] { return answered && host.page->CancelQuestion() == nullptr; }));
        PumpEvents();
        // Cancel keeps the run and the wizard; OK ends both.
        EXPECT_EQ(host.wizard.isVisible(), answer != 1)
            << answer << " running " << adjustment.IsWorkerRunning() << " shown " << host.shown.size();
        EXPECT_EQ(adjustment.IsWorkerRunning(), answer != 1) << answer;
    }
    EXPECT_EQ(host.box.asked, std::vector<std::string>{"AutoAdjust.Progress.CanceledProcess"});
}

TEST(AutoAdjustProgress, PcWhiteIsFullWhiteOnTheFirstGenerationAndGreyOnTheSecond)
{
    ScopedOneMonitor monitor;
    for (const auto& [type, colour] : {std::pair{2, 0xFFFFFFU}, std::pair{5, 0xCCCCCCU}}) {
        ScopedModelType model(type);
        CAutoAdjustment adjustment;
        adjustment.SetDone(1);
        ProgressHost host(adjustment);
        host.wizard.show();
        host.page->PostMessage(WM_AUTOADJUST_PC_WHITE, 0, 0);
        PumpEvents();
        ASSERT_NE(host.page->ColorWindows(), nullptr);
        ASSERT_FALSE(host.page->ColorWindows()->Windows().empty());
        CColorPanelWindow& window = *host.page->ColorWindows()->Windows().front();
        const QImage image = window.grab().toImage();
        EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF, colour) << type;
        host.page->PostMessage(WM_AUTOADJUST_PC_CLOSE, 0, 0);
        PumpEvents();
        EXPECT_EQ(host.page->ColorWindows(), nullptr);
    }
}

namespace {

// The notice page alone in a shown wizard, entered.
CAutoAdjustNotify* ShowNotice(CWizardDialog& wizard, CAutoAdjustment& adjustment)
{
    DressAsTheProgram(wizard);
    auto* notify = new CAutoAdjustNotify(2, &adjustment, &wizard);
    wizard.AddPage(notify);
    wizard.show();
    PumpEvents();
    return notify;
}

}  // namespace

TEST(AutoAdjustNotify, TargetTextsAndTheBlackLevelRow)
{
    ScopedModelType model(5);
    CAutoAdjustment adjustment;
    adjustment.SetTargetDefaults(nullptr);
    CWizardDialog wizard;
    CAutoAdjustNotify* notify = ShowNotice(wizard, adjustment);
    EXPECT_FALSE(notify->GetDlgItem(1377)->isVisibleTo(notify));
    EXPECT_EQ(notify->GetDlgItemAs<QLabel>(1375)->text(), notify->GammaText(257));
    EXPECT_EQ(notify->GetDlgItemAs<QLabel>(1376)->text(), CAutoAdjustNotify::ColorTemperatureText(264));
    EXPECT_EQ(wizard.GetDlgItemAs<QPushButton>(CWizardDialog::kNextId)->text(), UiTextByKey("Word.Start"));
    EXPECT_EQ(CAutoAdjustNotify::ColorTemperatureText(99), QString());
    EXPECT_EQ(notify->GammaText(11), QStringLiteral("2"));
    EXPECT_TRUE(SaveScreenshot(wizard, "autoadjust-notify.png"));

    CDisplayDevice* target = reinterpret_cast<CDisplayDevice*>(&adjustment);
    adjustment.SetTargetDisplay(target);
    EXPECT_EQ(notify->GammaText(257), UiTextByKey("AutoAdjust.Notify.SettingOfTargetDisplay"));
    adjustment.SetTargetDisplay(nullptr);
}

// The notice names the preset each display ends in, whose white balance the end replaces, and
// User1, in which the run adjusts every display but the target display; and what the end does with
// the picture mode. A display that does not answer is said to be not known.
TEST(AutoAdjustNotify, ColourTemperatureNamesTheEndPresetsAndTheOverwrittenTarget)
{
    const QString stays = "stays STANDARD: gamma and colour temperature reset to factory values, backlight and white "
                          "balance adjusted, other values kept";
    const struct {
        const char* name;
        int modelType;
        std::vector<int> shownModes;  // per display, selected through the program
        bool firstIsTarget;
        bool lastSilent;
        const char* notice;
        QString pictureMode;  // empty: the row is hidden
    } cases[] = {
        {"type 4 at STANDARD", 4, {100, 100}, false, false,
         "9300K (factory white balance replaced by the adjustment; User1 is overwritten too)", stays},
        {"type 5 at STANDARD, one display its own target", 5, {302}, true, false,
         "6500K (factory white balance replaced by the adjustment)", stays},
        {"type 4, one display at DYNAMIC", 4, {100, 101}, true, false,
         "9300K, 6500K (factory white balance replaced by the adjustment; User1 is overwritten too)",
         stays + "; changes to STANDARD after the backlight, colour temperature and gamma of DYNAMIC are reset to "
                 "factory values; its other values are kept"},
        {"type 4, one display silent", 4, {100, 100}, false, true,
         "9300K, not known (factory white balance replaced by the adjustment; User1 is overwritten too)",
         stays + "; not known: a display did not answer"},
        {"type 1: the run stays in the target's", 1, {4}, false, false, "USER", QString()},
    };
    int address = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdjustWall wall(c.modelType, static_cast<int>(c.shownModes.size()), "127.0.102." + std::to_string(address));
        address += 5;
        for (size_t i = 0; i < c.shownModes.size(); ++i) {
            CDisplayDevice* display = wall.devices[i];
            int input = 0;
            ASSERT_EQ(display->GetCommandControl()->GetInput(display, &input), 0);
            ASSERT_EQ(display->GetCommandControl()->SetInput(display, input, false), 0);
            ASSERT_EQ(display->GetCommandControl()->SetPictureMode(display, c.shownModes[i]), 0);
        }
        if (c.lastSilent) {
            wall.Refuse(c.shownModes.size() - 1);
        }
        CAutoAdjustment adjustment;
        adjustment.SetSelectedDisplays(wall.devices);
        CDisplayDevice* target = c.firstIsTarget ? wall.devices[0] : nullptr;
        adjustment.SetTargetDisplay(target);
        adjustment.SetTargetDefaults(target);
        CWizardDialog wizard;
        const CAutoAdjustNotify* notify = ShowNotice(wizard, adjustment);
        const QLabel* pictureMode = notify->GetDlgItemAs<QLabel>(CAutoAdjustNotify::kPictureModeId);
        EXPECT_EQ(pictureMode->isVisibleTo(notify), !c.pictureMode.isEmpty());
        EXPECT_EQ(notify->GetDlgItem(CAutoAdjustNotify::kPictureModeLabelId)->isVisibleTo(notify),
                  !c.pictureMode.isEmpty());
        if (!c.pictureMode.isEmpty()) {
            EXPECT_EQ(pictureMode->text(), c.pictureMode);
        }
        const QLabel* label = notify->GetDlgItemAs<QLabel>(1376);
        EXPECT_EQ(label->text().toStdString(), c.notice);
        // Shown whole, not cut at the field's edge.
        for (const QLabel* field : {label, pictureMode}) {
            EXPECT_LE(field->wordWrap() ? field->heightForWidth(field->width()) : field->sizeHint().width(),
                      field->wordWrap() ? field->height() : field->width())
                << field->text().toStdString();
        }
        if (c.lastSilent) {
            EXPECT_TRUE(SaveScreenshot(wizard, "autoadjust-notify-picturemode.png"));
        }
    }
}

TEST(AutoAdjustMsgBox, StylesShowTheirButtonsAndReturnTheirValues)
{
    const struct {
        int style;
        int click;
        bool left, right, middle;
        int value;
    } cases[] = {{0, 1417, false, false, true, 0},
                 {1, 1416, true, true, false, 1},
                 {2, 1417, false, false, true, 2},
                 {3, 1415, true, true, false, 3}};
    for (const auto& c : cases) {
        CAutoAdjustMsgBox box;
        QTimer::singleShot(0, [&box, &c] {
            EXPECT_EQ(box.Button(1415)->isVisible(), c.left);
            EXPECT_EQ(box.Button(1416)->isVisible(), c.right);
            EXPECT_EQ(box.Button(1417)->isVisible(), c.middle);
            if (c.style == 3) {
                EXPECT_TRUE(SaveScreenshot(box, "autoadjust-msgbox.png"));
            }
            EXPECT_TRUE(quilvane::test::UserClick(box.Button(c.click)));
        });
        EXPECT_EQ(box.ShowMessage(QStringLiteral("Caption"), QStringLiteral("Text"), c.style), c.value) << c.style;
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Caption"));
    }
}
