#pragma once
// The modal progress dialog: runs one job on a worker thread; the job reports its message and
// position, and the dialog ends with IDCANCEL when the job returns.

#include "view/common/dialogbase.h"
#include "view/common/jobthread.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;

class CProgressDialog : public CDialogBase {
    Q_OBJECT

public:
    using JobFunction = int (*)(CProgressDialog* dialog, int context);

    static constexpr int kMessageLabelId = 1058;
    static constexpr int kProgressBarId = 1059;
    static constexpr int kCountTextId = 1060;
    static constexpr int kPercentTextId = 1061;
    // The message grows with its lines up to this many, then scrolls: a wall read names each
    // display at work or given up on a line of its own, and the dialog must stay on the screen.
    static constexpr int kMostMessageLines = 12;

    explicit CProgressDialog(QWidget* parent = nullptr);

    std::function<int()> job;
    JobFunction jobFunction = nullptr;
    int jobContext = 0;
    int cancelDisabled = 0;
    // Called on the user-interface thread when the user cancels a running job: it should make
    // the job return soon. Without it the dialog waits for the job to end on its own.
    std::function<void()> stopJob;

    int Result() const { return m_result.load(); }

    // Any thread, from the job: the point after which the job's work is done and cannot be taken
    // back (a save about to write its file). False when the user's Cancel has reached the dialog
    // already; otherwise Cancel is disabled from now on, so that no later click is taken for one
    // that stopped the job.
    bool CloseCancel();
    // After DoModal: the user's Cancel reached the dialog (while the job ran, or after it ended
    // and before the dialog closed).
    bool CancelRequested() const { return m_cancelRequested; }

    // Messages from the job; they return once the dialog has shown them. Any thread.
    void SendSetMessage(const QString& text);  // WM_PROGRESS_SETMESSAGE
    void SendSetPos(int position);             // WM_PROGRESS_SETPOS
    // Range 0..maximum at position 0, count text "0". Any thread.
    void ResetProgress(int maximum);

    int Lower() const { return m_lower; }
    int Upper() const { return m_upper; }
    int Position() const { return m_position; }

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    bool OnAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // Centres the dialog over the window of its owner, when it has one that is shown.
    void CentreOverOwner();
    // The available area of the monitor that holds most of the dialog.
    QRect AreaOfFrame() const;
    // Moves the dialog into that area where it lies past its edges; past the left or top edge only
    // when pastEveryEdge (a place the user gave it there stays as the dialog grows).
    void KeepOnScreen(bool pastEveryEdge);
    // Enough of the title bar lies on a monitor for the user to take hold of it and drag.
    bool TitleBarOnAMonitor() const;
    // Moves the dialog's frame there, and holds the place against the window system's own moves
    // until the dialog is the window the user works in.
    void Place(const QPoint& frameTopLeft);
    void OnSetPos(int position);
    void OnSetMessage(const QString& text);
    void SetRange(int lower, int upper);
    void RunJobThread();
    void RunOnUiThread(const std::function<void()>& action);

    QLabel* m_messageLabel;
    QScrollArea* m_messageArea;
    QProgressBar* m_bar;
    QLabel* m_countText;
    QPushButton* m_cancelButton;
    // Where the dialog put its inside (the frame's size may come later), or where the user moved
    // it since.
    std::optional<QPoint> m_place;
    int m_lower = 0;
    int m_upper = 100;
    int m_position = 0;
    CJobThread m_worker;
    std::atomic<int> m_result{0};
    bool m_ending = false;
    // The user's Cancel has come while the job ran or before its end was shown.
    bool m_cancelRequested = false;
    // The job's end is being shown: the dialog closes itself, not on the user's Cancel.
    bool m_jobEndShown = false;
};
