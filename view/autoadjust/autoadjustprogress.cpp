/*
 * Drives one adjustment run from the user's side. Showing the page starts the worker, whose posted
 * status messages come back through OnAppMessage and end in either OnCompleted or OnFailure.
 * Completion opens the end dialog, which leads on to the next page or closes the wizard; failure
 * may send a reply back to the worker for another try, or wait for its end and offer to restore
 * the earlier adjustment. The worker holds a pointer to this page, so it is joined before the page
 * goes away.
 */
#include "view/autoadjust/autoadjustprogress.h"

#include "app/appglobals.h"
#include "app/stringtable.h"
#include "model/adjustmentstore.h"
#include "model/autoadjustment.h"
#include "platform/clock.h"
#include "view/mainwindow/colorpanelwindowhelper.h"
#include "view/common/appmessage.h"
#include "view/common/dialogtemplate.h"
#include "view/common/messagebox.h"
#include "view/common/uitext.h"
#include "view/autoadjust/autoadjustend.h"
#include "view/autoadjust/autoadjustmsgbox.h"

#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>

#include <chrono>
#include <utility>
#include <thread>

namespace {

// Registered during static initialisation, so the template is known before a page is built; the
// constructor mentions the constant only to keep it used.
const bool kTemplateRegistered = [] {
    RegisterDialogTemplate(DialogTemplate{.id = CAutoAdjustProgress::kTemplateId, .cx = 316, .cy = 183, .pointSize = 8});
    return true;
}();

bool IsOrvelModel()
{
    const int type = ModelType.load();
    return type >= 1 && type <= 3;
}

// What went wrong, in the user's words, for each code that ends a run without a question.
constexpr std::pair<int, const char*> kFailureReasons[] = {
    {kAutoAdjustExposureCaptureFailed, StringKey("Error.FailAutoAdjustment.ExposureCapture")},
    {kAutoAdjustWhiteBalancePassLimit, StringKey("Error.FailAutoAdjustment.WhiteBalancePassLimit")},
    {kAutoAdjustBacklightPassLimit, StringKey("Error.FailAutoAdjustment.BacklightPassLimit")},
    {kAutoAdjustAreasNotFound, StringKey("Error.FailAutoAdjustment.AreasNotFound")},
    {kAutoAdjustCaptureFailed, StringKey("Error.FailAutoAdjustment.Capture")},
    {kAutoAdjustFileFailed, StringKey("Error.FailAutoAdjustment.File")},
    {kAutoAdjustDisplayCommandFailed, StringKey("Error.FailAutoAdjustment.DisplayCommand")},
    {kAutoAdjustDisplayLayoutFailed, StringKey("Error.FailAutoAdjustment.DisplayLayout")},
    {kAutoAdjustLibraryFailed, StringKey("Error.FailAutoAdjustment.Library")},
};

QString FailureReason(int code)
{
    for (const auto& [known, key] : kFailureReasons) {
        if (known == code) {
            return UiTextByKey(key);
        }
    }
    // A code without a row in the table still gets a text, so the message never has an empty
    // reason.
    return UiTextByKey("Error.FailAutoAdjustment.Unknown");
}

int DefaultRunMessage(QWidget* owner, const QString& caption, const QString& text, int style)
{
    CAutoAdjustMsgBox box(owner);
    return box.ShowMessage(caption, text, style);
}

}  // namespace

CAutoAdjustProgress::CAutoAdjustProgress(int step, CAutoAdjustment* adjustment, CDialogBase* parent)
    : CWizardPanel(step, kTemplateId, parent), showRunMessage(DefaultRunMessage), m_adjustment(adjustment),
      m_progress(new QProgressBar(this)), m_timer(new QTimer(this))
{
    (void)kTemplateRegistered;
    SetButtonFlags(kButtonFlags);
    for (int id : {1340, 1058, 1060, kPercentId, 1382, 1378, kSecondsId, 1380}) {
        auto* label = new QLabel(this);
        label->setWordWrap(id == 1058);
        SetControlId(label, id);
    }
    SetControlId(m_progress, kProgressBarId);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    // The default end dialog is modal and returns its own result; OnCompleted reads 0 as the wish
    // to retouch.
    runEndDialog = [](QWidget* owner, CAutoAdjustment* run) {
        CAutoAdjustEnd end(owner);
        end.adjustment = run;
        return end.DoModal();
    };
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

CAutoAdjustProgress::~CAutoAdjustProgress()
{
    // A question still open is deleted first; the QPointer is null when there is none, and
    // deleting null does nothing.
    delete m_cancelQuestion;
    CloseColorWindows();
    // The worker posts to this page: it must not outlive it.
    if (m_adjustment != nullptr && m_adjustment->GetProgressWindow() == this) {
        // Cancel is asked for only while the worker runs, but the join is made either way, as a
        // thread that has ended still has to be joined. The progress window is cleared after the
        // join, when the worker can no longer use it.
        if (m_adjustment->IsWorkerRunning()) {
            m_adjustment->Cancel();
        }
        m_adjustment->JoinWorker();
        m_adjustment->SetProgressWindow(nullptr);
    }
}

void CAutoAdjustProgress::PostMessage(uint32_t message, intptr_t wParam, intptr_t lParam)
{
    PostAppMessage(this, message, static_cast<uintptr_t>(wParam), lParam);
}

bool CAutoAdjustProgress::IsTimerRunning() const
{
    return m_timer->isActive();
}

bool CAutoAdjustProgress::OnInitDialog()
{
    CWizardPanel::OnInitDialog();
    PlaceControlDlu(*this, 1340, 7, 4, 300, 10);
    PlaceControlDlu(*this, 1058, 7, 20, 300, 40);
    PlaceControlDlu(*this, 1060, 7, 70, 60, 10);
    PlaceControlDlu(*this, kProgressBarId, 7, 82, 240, 12);
    PlaceControlDlu(*this, kPercentId, 252, 83, 20, 10);
    PlaceControlDlu(*this, 1382, 273, 83, 10, 10);
    PlaceControlDlu(*this, 1378, 180, 100, 60, 10);
    PlaceControlDlu(*this, kSecondsId, 242, 100, 30, 10);
    PlaceControlDlu(*this, 1380, 273, 100, 20, 10);
    GetDlgItemAs<QLabel>(1382)->setText(QStringLiteral("%"));
    GetDlgItemAs<QLabel>(1380)->setText(QStringLiteral("sec"));
    GetDlgItemAs<QLabel>(kPercentId)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    GetDlgItemAs<QLabel>(kSecondsId)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetItemTextByKey(1340, "AutoAdjust.Progress.Title");
    SetItemTextByKey(1058, "AutoAdjust.Progress.Message");
    SetItemTextByKey(1060, "AutoAdjust.Progress.Progress");
    SetItemTextByKey(1378, "AutoAdjust.Progress.TotalTime");
    // The width the controls were placed for; resizeEvent measures its first change against it.
    m_previousClient = rect();
    ShowTexts();
    return true;
}

void CAutoAdjustProgress::resizeEvent(QResizeEvent* event)
{
    CWizardPanel::resizeEvent(event);
    // Before OnInitDialog the controls have no positions and there is no earlier width to compare
    // with.
    if (!IsInitialized()) {
        return;
    }
    // Only the change since the last resize is applied: from 474 to 500 pixels d is 26, so the
    // labels at the bar's right move by 26 and the bar grows by 26. Because m_previousClient is
    // then updated, going back to 474 gives -26 and restores the layout.
    const int d = rect().width() - m_previousClient.width();
    // The percentage stands right of the bar, so it moves with the bar's end.
    for (int id : {1378, kSecondsId, 1380, kPercentId, 1382}) {
        QWidget* control = GetDlgItem(id);
        control->move(control->x() + d, control->y());
    }
    m_progress->resize(m_progress->width() + d, m_progress->height());
    m_previousClient = rect();
}

void CAutoAdjustProgress::OnWizardEnter(bool& /*consent*/)
{
}

void CAutoAdjustProgress::showEvent(QShowEvent* event)
{
    CWizardPanel::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and must not start a run or reset the clock.
    if (event->spontaneous() || m_adjustment == nullptr || m_adjustment->IsDone() != 0) {
        return;
    }
    if (!m_adjustment->IsWorkerRunning()) {
        // The page is made the receiver before the thread starts, so that the first status message
        // already has somewhere to go.
        m_adjustment->SetProgressWindow(this);
        m_endReported = false;
        // When the worker does not start, the timer stays off and the old texts remain.
        if (!m_adjustment->StartWorker()) {
            return;
        }
    }
    // Also reached when a worker was already running: the seconds then count from this showing of
    // the page, not from the start of the run.
    m_startTick = GetClock().TickCount64();
    m_secondsText = QStringLiteral("0");
    m_timer->start();
    ShowTexts();
}

void CAutoAdjustProgress::ShowTexts()
{
    GetDlgItemAs<QLabel>(kPercentId)->setText(m_percentText);
    GetDlgItemAs<QLabel>(kSecondsId)->setText(m_secondsText);
}

void CAutoAdjustProgress::OnTimer()
{
    // Whole seconds, rounded down: 12999 ticks show as 12.
    m_secondsText = QString::number((GetClock().TickCount64() - m_startTick) / 1000);
    ShowTexts();
}

bool CAutoAdjustProgress::OnAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case WM_AUTOADJUST_STATUS:
        OnStatus(wParam, lParam);
        return true;
    case WM_AUTOADJUST_PC_WHITE: {
        CColorPanelWindowHelper& windows = OpenColorWindows();
        if (!IsOrvelModel()) {
            windows.level = 0.8F;
        }
        windows.SetColorMode(2, 0);
        return true;
    }
    case WM_AUTOADJUST_PC_BLACK:
        OpenColorWindows().SetColorMode(16, 0);
        return true;
    case WM_AUTOADJUST_PC_CLOSE:
        CloseColorWindows();
        return true;
    case WM_AUTOADJUST_PC_CELL:
        OpenColorWindows().SetGridOverlay(2, static_cast<int>(wParam), static_cast<int>(lParam));
        return true;
    default:
        return CWizardPanel::OnAppMessage(message, wParam, lParam);
    }
}

CColorPanelWindowHelper& CAutoAdjustProgress::OpenColorWindows()
{
    // The windows are created at the first message that needs them and reused by the following
    // ones, until the close message or the page's destructor removes them.
    if (!m_colorWindows) {
        m_colorWindows = std::make_unique<CColorPanelWindowHelper>();
        m_colorWindows->BringToTop();
        m_colorWindows->OpenWindows();
    }
    return *m_colorWindows;
}

void CAutoAdjustProgress::CloseColorWindows()
{
    if (m_colorWindows) {
        m_colorWindows->CloseWindows();
        m_colorWindows.reset();
    }
}

void CAutoAdjustProgress::CloseCancelQuestion()
{
    if (m_cancelQuestion) {
        // Ends the modal loop in OnWizardClose with an answer other than IDOK, so that call
        // refuses the close and the run's own end decides what happens to the wizard.
        m_cancelQuestion->EndDialog(IDCANCEL);
    }
}

void CAutoAdjustProgress::PostCloseToWizard()
{
    if (QWidget* wizard = parentWidget()) {
        // Posted rather than carried out here, so that the close is handled from the event loop
        // and not in the middle of the status handler that asked for it.
        PostAppMessage(wizard, WM_CLOSE);
    }
}

// wParam tells the kind of message: 0 is progress with the percentage in lParam, 1 is completion,
// 2 is failure with the code in lParam. A progress of 99 is shown at once, while 100 is only
// remembered until a completion confirms it.
void CAutoAdjustProgress::OnStatus(uintptr_t wParam, intptr_t lParam)
{
    if (wParam == 0) {
        // The run reports 100 at its end however it ended: the bar shows it only for a run that
        // completed, and a failed run's bar stays where the run stopped.
        if (lParam >= 100) {
            m_endReported = true;
        } else {
            ShowPercent(static_cast<int>(lParam));
        }
    } else if (wParam == 1) {
        if (m_endReported) {
            ShowPercent(100);
        }
        // The retouch page posts the same completion when it is left, so the end dialog can come
        // up more than once for one run.
        OnCompleted();
    } else if (wParam == 2) {
        OnFailure(static_cast<int>(lParam));
    }
}

void CAutoAdjustProgress::ShowPercent(int percent)
{
    m_percentText = QString::number(percent);
    m_progress->setRange(0, 100);
    m_progress->setValue(percent);
    ShowTexts();
}

void CAutoAdjustProgress::OnCompleted()
{
    m_timer->stop();
    CloseCancelQuestion();
    // Without an end dialog the result is IDOK, which is not 0, so the wizard closes.
    const int result = runEndDialog ? runEndDialog(this, m_adjustment) : IDOK;
    if (result == 0) {
        RequestPage(PageIndex() + 1);
    } else {
        PostCloseToWizard();
    }
}

QString CAutoAdjustProgress::FailureText(int code, int& style)
{
    switch (code) {
    // Results that another try may improve get the retry style, which makes OnFailure send the
    // worker a reply. Too dark and all codes under default get the finish style, for which no
    // reply is sent.
    case kAutoAdjustClampedGains:
    case kAutoAdjustBacklightNotConverged:
    case kAutoAdjustWhiteBalanceNotConverged:
        style = CAutoAdjustMsgBox::kRetry;
        return UiTextByKey("Error.CanvergeCalculation");
    case kAutoAdjustBacklightTooBright:
    case kAutoAdjustWhiteBalanceTooBright:
        style = CAutoAdjustMsgBox::kRetry;
        return UiTextByKey("Error.LuminanceTooHigh");
    case kAutoAdjustBacklightTooDark:
    case kAutoAdjustWhiteBalanceTooDark:
        style = CAutoAdjustMsgBox::kFinish;
        return UiTextByKey("Error.LuminanceTooLow");
    default:
        style = CAutoAdjustMsgBox::kFinish;
        // The user reads the reason; the code, after it, is for whoever reads the log with them.
        // One substitution pass: a reason holding "%2" must not take the code's place.
        return UiTextByKey("Error.FailAutoAdjustment.Reason")
            .arg(UiTextByKey("Error.FailAutoAdjustment"), FailureReason(code), QString::number(code));
    }
}

void CAutoAdjustProgress::OnFailure(int code)
{
    m_timer->stop();
    // The cancel question is closed before the message box opens, so that the user does not face
    // two questions about the same run.
    CloseCancelQuestion();
    int style = 0;
    QString text = FailureText(code, style);
    // Which display failed and why goes on a line of its own under the message.
    if (code == kAutoAdjustAreasNotFound || code == kAutoAdjustDisplayCommandFailed ||
        code == kAutoAdjustBacklightPassLimit || code == kAutoAdjustCaptureFailed ||
        code == kAutoAdjustExposureCaptureFailed) {
        const std::string detail = m_adjustment->GetFailureDetail();
        if (!detail.empty()) {
            text += QLatin1Char('\n') + QString::fromStdString(detail);
        }
    }
    const int pressed = showRunMessage(this, UiTextByKey("AutoAdjust.Title"), text, style);
    if (style == CAutoAdjustMsgBox::kRetry) {
        const bool retry = pressed == CAutoAdjustMsgBox::kRetry;
        if (retry) {
            // m_startTick is left alone, so after a retry the elapsed time goes on and includes
            // the time the message box was open.
            m_timer->start();
        }
        // The reply is sent for a refusal too: the run has asked a question, and the wait for the
        // worker's end below depends on the run learning the answer.
        m_adjustment->SetUserReply(retry ? 1 : 0);
        if (retry) {
            return;
        }
    }
    // Never two threads on one wall: the restore below waits until the run has ended, however
    // long that takes.
    runWaitJob(nullptr, [this] { return WaitForWorker(); });
    // With nothing stored from before the run there is nothing to restore, and the question is
    // left out.
    if (!BeforeAdjustmentStore().empty() &&
        messageBox(this, "Word.ApplicationName", "AutoAdjust.RestoreBefore", MB_YESNO | MB_ICONASTERISK) == IDYES) {
        CAutoAdjustment* adjustment = m_adjustment;
        runWaitJob(nullptr, [adjustment] {
            // The display list is set up before the stored data is applied and restored after it,
            // all within one job so that the wait dialog covers the three steps.
            adjustment->InitializeDisplayList(nullptr);
            adjustment->ApplyAdjustmentData(adjustment->GetSelectedDisplays(), BeforeAdjustmentStore(), false);
            adjustment->RestoreDisplayList(nullptr);
            return 0;
        });
    }
    PostCloseToWizard();
}

int CAutoAdjustProgress::WaitForWorker()
{
    // Polls every 20 ms without a time limit. It is meant for the wait dialog's job, since on the
    // page's own thread the sleep would hold up its messages.
    while (m_adjustment->IsWorkerRunning()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

void CAutoAdjustProgress::OnWizardClose(bool& consent)
{
    CloseCancelQuestion();
    // With no run to lose, consent keeps the value it came with and no question is asked.
    if (!m_adjustment->HasWorker() || !m_adjustment->IsWorkerRunning()) {
        return;
    }
    auto* question = new CMessageBox(this);
    question->caption = UiTextByKey("AutoAdjust.Title");
    question->text = UiTextByKey("AutoAdjust.Progress.Cancel");
    question->type = MB_OKCANCEL | MB_ICONQUESTION;
    // The run goes on while the question is open. Keeping the pointer lets a completion or failure
    // arriving in the modal loop close the box; as a QPointer it turns null by itself at the
    // delete below.
    m_cancelQuestion = question;
    const int answer = question->DoModal();
    delete question;
    if (answer != IDOK) {
        consent = false;
        return;
    }
    // Cancel only asks the run to stop; the join then blocks until the thread has ended, so the
    // message that follows is true when it appears. Consent is not changed, and the close may
    // proceed.
    m_adjustment->Cancel();
    m_adjustment->JoinWorker();
    messageBox(this, "Word.ApplicationName", "AutoAdjust.Progress.CanceledProcess", MB_OK | MB_ICONASTERISK);
}
