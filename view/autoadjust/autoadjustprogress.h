#pragma once
// Page 7 of the adjustment wizard: starts the run on its worker thread each time it is shown
// (unless a worker still runs or the run is done), shows the progress and the elapsed time,
// answers the run's questions, reports its end, drives the PC's colour windows for the run and
// asks before the run is cancelled. The worker reaches the page only by posted messages.

#include "platform/messagesink.h"
#include "view/autoadjust/autoadjustpagesupport.h"
#include "view/common/messagebox.h"
#include "view/autoadjust/wizardpanel.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class CAutoAdjustment;
class CColorPanelWindowHelper;
class QLabel;
class QProgressBar;
class QTimer;

class CAutoAdjustProgress : public CWizardPanel, public IMessageSink {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 363;
    static constexpr int kProgressBarId = 1059;
    static constexpr int kPercentId = 1381;
    static constexpr int kSecondsId = 1379;
    static constexpr int kButtonFlags = 0x64;

    CAutoAdjustProgress(int step, CAutoAdjustment* adjustment, CDialogBase* parent);
    ~CAutoAdjustProgress() override;
    int GetDialogId() const override { return kTemplateId; }

    // Any thread: the message is posted to the page.
    void PostMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override;

    // Seams (tests replace them): the run's message box (the pressed button's value), the end
    // dialog (0 retouch, else close), plain message boxes by key, the wait dialog.
    std::function<int(QWidget* owner, const QString& caption, const QString& text, int style)> showRunMessage;
    std::function<int(QWidget* owner, CAutoAdjustment* adjustment)> runEndDialog;
    ConnectMessageBox messageBox = DefaultConnectMessageBox();
    AutoAdjustWaitJob runWaitJob = RunAutoAdjustWaitJob;

    // The text and the style of the box for a run that did not complete.
    static QString FailureText(int code, int& style);

    CColorPanelWindowHelper* ColorWindows() const { return m_colorWindows.get(); }
    CMessageBox* CancelQuestion() const { return m_cancelQuestion; }
    QString PercentText() const { return m_percentText; }
    QString SecondsText() const { return m_secondsText; }
    bool IsTimerRunning() const;

    void OnWizardClose(bool& consent) override;
    void OnWizardEnter(bool& consent) override;
    // The job of the Finish path: waits until the worker has ended.
    int WaitForWorker();

protected:
    bool OnInitDialog() override;
    bool OnAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnTimer();
    void OnStatus(uintptr_t wParam, intptr_t lParam);
    void OnCompleted();
    void OnFailure(int code);
    void CloseCancelQuestion();
    CColorPanelWindowHelper& OpenColorWindows();
    void CloseColorWindows();
    void PostCloseToWizard();
    void ShowTexts();
    void ShowPercent(int percent);

    CAutoAdjustment* m_adjustment;
    QRect m_previousClient;
    std::unique_ptr<CColorPanelWindowHelper> m_colorWindows;
    uint64_t m_startTick = 0;
    QPointer<CMessageBox> m_cancelQuestion;
    QString m_percentText = QStringLiteral("0");
    // The run has reported its end's 100, shown once the run turns out to have completed.
    bool m_endReported = false;
    QProgressBar* m_progress;
    QString m_secondsText = QStringLiteral("0");
    QTimer* m_timer;
};
