#pragma once
// The modal wait dialog: runs one job on a worker thread and closes itself when the job ends;
// optionally cancellable. Cancel (or the job's end) runs the cancel job, waits for the worker
// while the user interface keeps serving events, and ends the dialog with IDCANCEL.

#include "view/common/dialogbase.h"
#include "view/common/jobthread.h"

#include <QString>

#include <atomic>
#include <functional>
#include <string>

class QLabel;
class QPushButton;

class CWaitDialog : public CDialogBase {
    Q_OBJECT

public:
    using JobFunction = int (*)(int argument);
    using CancelFunction = void (*)(int argument);

    static constexpr int kMessageLabelId = 1058;

    explicit CWaitDialog(QWidget* parent = nullptr);

    // What the creator sets before DoModal. A job function wins over the callable job, a cancel
    // function over the callable cancel job.
    std::function<int(int)> job;
    std::function<void(int)> cancelJob;
    JobFunction jobFunction = nullptr;
    int jobArgument = 0;
    CancelFunction cancelFunction = nullptr;
    int cancelArgument = 0;
    int cancellable = 0;
    QString title;
    QString message;

    int Result() const { return m_result.load(); }
    bool IsDone() const { return m_done.load() != 0; }

    // WM_WAIT_SETMESSAGE from the job: shows text in the message label and returns once shown.
    // Callable from any thread.
    void SendSetMessage(const QString& text);

    // The Cancel button and the close that follows the job's end.
    virtual void CancelJob();

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RunJobThread();

    QLabel* m_messageLabel;
    QPushButton* m_cancelButton;
    CJobThread m_worker;
    std::atomic<int> m_result{0};
    std::atomic<int> m_done{0};
    bool m_cancelling = false;
};
