/*
 * Runs a job on a worker while the dialog is modal. Showing the dialog starts the worker; when the
 * job returns, a queued close leads back to CancelJob on the dialog's thread, which joins the
 * worker and ends the dialog. The result and the done flag are atomic because both threads use
 * them.
 */
#include "view/common/waitdialog.h"

#include "view/common/uitext.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

CWaitDialog::CWaitDialog(QWidget* parent)
    : CDialogBase(IDD_WAIT, parent), m_messageLabel(new QLabel(this)), m_cancelButton(new QPushButton(this))
{
    SetControlId(m_messageLabel, kMessageLabelId);
    SetControlId(m_cancelButton, IDCANCEL);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_cancelButton->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_messageLabel, 1);
    AddCenteredButton(layout, m_cancelButton);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { CancelJob(); });
}

bool CWaitDialog::OnInitDialog()
{
    CDialogBase::OnInitDialog();
    ApplyScaler();
    if (title.isEmpty()) {
        title = UiTextByKey("Wait.Title");
    }
    setWindowTitle(title);
    if (message.isEmpty()) {
        message = UiTextByKey("Wait.WaitMessage");
    }
    m_messageLabel->setText(message);
    m_cancelButton->setText(UiTextByKey("Word.Cancel"));
    m_cancelButton->setVisible(cancellable != 0);
    return true;
}

void CWaitDialog::showEvent(QShowEvent* event)
{
    CDialogBase::showEvent(event);
    // The job starts with the first show; IsStarted keeps a later show from running it again.
    if ((jobFunction || job) && !m_worker.IsStarted()) {
        m_done = 0;
        m_worker.Start([this] { RunJobThread(); });
    }
}

void CWaitDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape is the Cancel of a dialog the user may cancel, as long as that Cancel is on offer.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && cancellable != 0 &&
        m_cancelButton->isVisible() && m_cancelButton->isEnabled()) {
        event->accept();
        CancelJob();
        return;
    }
    CDialogBase::keyPressEvent(event);
}

void CWaitDialog::RunJobThread()
{
    // The result is stored before the done flag, so whoever sees IsDone can read the final Result.
    // The flag in turn precedes the close, because CancelJob ignores a request on a
    // non-cancellable dialog until the job is done.
    m_result = jobFunction ? jobFunction(jobArgument) : job(jobArgument);
    m_done = 1;
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void CWaitDialog::SendSetMessage(const QString& text)
{
    auto show = [this, text] { m_messageLabel->setText(text); };
    // A blocking queued call to the own thread would deadlock, so there the text is set directly.
    if (QThread::currentThread() == thread()) {
        show();
    } else {
        QMetaObject::invokeMethod(this, show, Qt::BlockingQueuedConnection);
    }
}

void CWaitDialog::OnCancel()
{
    CancelJob();
}

void CWaitDialog::CancelJob()
{
    // m_cancelling stops re-entry: events are served during the join, and a second close or click
    // could arrive then.
    if (m_cancelling || (!cancellable && !m_done)) {
        return;
    }
    m_cancelling = true;
    m_cancelButton->setEnabled(false);
    if (cancelFunction) {
        cancelFunction(cancelArgument);
    } else if (cancelJob) {
        cancelJob(cancelArgument);
    }
    m_worker.JoinServingEvents();
    EndDialog(IDCANCEL);
    m_cancelButton->setEnabled(true);
    m_cancelling = false;
}
