#include "view/common/progressdialog.h"

#include "app/monitortable.h"
#include "view/common/appmessage.h"
#include "view/common/uitext.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QMoveEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

// The message label in a frameless area that is as tall as the wrapped text, as the label alone
// was, up to a cap; past it the text scrolls.
class MessageArea : public QScrollArea {
public:
    MessageArea(QLabel* label, QWidget* parent) : QScrollArea(parent), m_label(label)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        setWidget(label);
        // Drawn on the dialog's own background, as the label was.
        viewport()->setAutoFillBackground(false);
        label->setAutoFillBackground(false);
        setSizePolicy(label->sizePolicy());
    }

    QSize sizeHint() const override { return Capped(m_label->sizeHint()); }
    QSize minimumSizeHint() const override { return Capped(m_label->minimumSizeHint()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int height = m_label->heightForWidth(width);
        return std::min(height < 0 ? m_label->sizeHint().height() : height, Cap());
    }

private:
    // The most lines, and never more than half the screen the dialog is on.
    int Cap() const
    {
        int cap = CProgressDialog::kMostMessageLines * m_label->fontMetrics().lineSpacing();
        if (const QScreen* shown = screen()) {
            cap = std::min(cap, shown->availableGeometry().height() / 2);
        }
        return cap;
    }
    QSize Capped(QSize size) const
    {
        if (size.height() > Cap()) {
            size = QSize(size.width() + verticalScrollBar()->sizeHint().width(), Cap());
        }
        return size;
    }

    QLabel* m_label;
};

// The available area of every monitor: the screens the window system reports and the PC's monitor
// table (a monitor left or above the primary one has negative coordinates).
std::vector<QRect> WorkAreas()
{
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.push_back(screen->availableGeometry());
    }
    MonitorTable& table = GetMonitorTable();
    table.FindPrimaryMonitor();
    for (size_t i = 0; i < table.Count(); ++i) {
        const ScreenRect& area = table.At(i).workArea;
        areas.emplace_back(QPoint(area.left, area.top), QPoint(area.right - 1, area.bottom - 1));
    }
    return areas;
}

}  // namespace

CProgressDialog::CProgressDialog(QWidget* parent)
    : CDialogBase(IDD_PROGRESS, parent),
      m_messageLabel(new QLabel(this)),
      m_messageArea(new MessageArea(m_messageLabel, this)),
      m_bar(new QProgressBar(this)),
      m_countText(new QLabel(QStringLiteral("0"), this)),
      m_cancelButton(new QPushButton(this))
{
    SetControlId(m_messageLabel, kMessageLabelId);
    SetControlId(m_bar, kProgressBarId);
    SetControlId(m_countText, kCountTextId);
    SetControlId(m_cancelButton, IDCANCEL);
    auto* percent = new QLabel(QStringLiteral("%"), this);
    SetControlId(percent, kPercentTextId);
    m_messageLabel->setWordWrap(true);
    m_bar->setTextVisible(false);
    m_countText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_countText->setMinimumWidth(m_countText->fontMetrics().horizontalAdvance(QStringLiteral("100")));
    m_cancelButton->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_messageArea);
    auto* barRow = new QHBoxLayout;
    barRow->addWidget(m_bar, 1);
    barRow->addWidget(m_countText);
    barRow->addWidget(percent);
    layout->addLayout(barRow);
    AddCenteredButton(layout, m_cancelButton);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { OnCancel(); });
}

bool CProgressDialog::OnInitDialog()
{
    CDialogBase::OnInitDialog();
    ApplyScaler();
    setWindowTitle(UiTextByKey("Progress.Title"));
    m_messageLabel->setText(UiTextByKey("Progress.ProgressMessage"));
    m_cancelButton->setText(UiTextByKey("Word.Cancel"));
    m_cancelButton->setEnabled(cancelDisabled == 0);
    SetRange(0, 100);
    m_position = 0;
    m_bar->setValue(0);
    return true;
}

void CProgressDialog::showEvent(QShowEvent* event)
{
    CDialogBase::showEvent(event);
    if (!event->spontaneous()) {
        CentreOverOwner();
        KeepOnScreen(true);
    }
    if ((jobFunction || job) && !m_worker.IsStarted()) {
        m_worker.Start([this] { RunJobThread(); });
    }
}

void CProgressDialog::CentreOverOwner()
{
    // Placed by hand: the window system's own placement of a dialog is a guess that can put it
    // in the screen's corner, far from the window the user works in.
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (owner == nullptr || !owner->isVisible()) {
        return;
    }
    QRect frame = frameGeometry();
    frame.moveCenter(owner->frameGeometry().center());
    Place(frame.topLeft());
}

void CProgressDialog::resizeEvent(QResizeEvent* event)
{
    CDialogBase::resizeEvent(event);
    if (!isVisible()) {
        return;
    }
    // While the window system frames a new window it reports it, for a moment, where it made the
    // frame: the screen's corner. A resize (the job's first message grows the dialog) carries the
    // place last reported, and would leave the dialog there with its title bar off the screen.
    if (m_place && geometry().topLeft() != *m_place) {
        move(*m_place + (pos() - geometry().topLeft()));
    }
    // A dialog that grows with its message grows downwards; it must not leave the screen. Only
    // the edges it grew past are brought back: a place the user gave it, partly past the screen's
    // left or top edge, stays.
    KeepOnScreen(false);
}

void CProgressDialog::moveEvent(QMoveEvent* event)
{
    CDialogBase::moveEvent(event);
    if (!m_place || !isVisible()) {
        return;
    }
    // The window system may itself move a new dialog, already active, to the screen's corner
    // with its title bar above the screen, where no user can drag a window: that move is not the
    // user's, and the dialog goes back where it was put. A user's drag leaves some of the title
    // bar on a monitor (past an edge, or on another monitor), and is kept.
    if (!TitleBarOnAMonitor()) {
        move(*m_place + (pos() - geometry().topLeft()));
        return;
    }
    // A move of the window the user works in is the user's: the dialog keeps that place.
    if (isActiveWindow()) {
        m_place = geometry().topLeft();
    }
}

bool CProgressDialog::TitleBarOnAMonitor() const
{
    const QRect frame = frameGeometry();
    // A title bar at least as tall as the style draws one, also where the window system reports a
    // thinner frame (or none yet).
    const int height = std::max(geometry().top() - frame.top(), style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const QRect titleBar(frame.left(), frame.top(), frame.width(), height);
    const std::vector<QRect> areas = WorkAreas();
    // Enough of it to take hold of: half its height, and as wide as it is tall.
    return areas.empty() || std::any_of(areas.begin(), areas.end(), [&titleBar, height](const QRect& area) {
               const QRect shown = area.intersected(titleBar);
               return !shown.isEmpty() && 2 * shown.height() >= height && shown.width() >= height;
           });
}

void CProgressDialog::Place(const QPoint& frameTopLeft)
{
    move(frameTopLeft);
    m_place = geometry().topLeft();
}

QRect CProgressDialog::AreaOfFrame() const
{
    // Any monitor, not only the one the window system counts the dialog on.
    const QRect frame = frameGeometry();
    QRect best = screen() != nullptr ? screen()->availableGeometry() : QRect();
    qint64 bestShare = best.intersected(frame).width() * qint64(best.intersected(frame).height());
    for (const QRect& area : WorkAreas()) {
        const QRect common = area.intersected(frame);
        const qint64 share = common.isEmpty() ? 0 : common.width() * qint64(common.height());
        if (share > bestShare) {
            best = area;
            bestShare = share;
        }
    }
    return best;
}

void CProgressDialog::KeepOnScreen(bool pastEveryEdge)
{
    const QRect area = AreaOfFrame();
    if (area.isEmpty()) {
        return;
    }
    const QRect frame = frameGeometry();
    // Past the right or bottom edge: back as far as the area allows.
    int x = std::min(frame.left(), area.right() + 1 - frame.width());
    int y = std::min(frame.top(), area.bottom() + 1 - frame.height());
    // Past the left or top edge: in, when asked to, or when the step above went past it.
    if (pastEveryEdge || x != frame.left()) {
        x = std::max(area.left(), x);
    }
    if (pastEveryEdge || y != frame.top()) {
        y = std::max(area.top(), y);
    }
    if (x != frame.left() || y != frame.top()) {
        Place(QPoint(x, y));
    }
}

void CProgressDialog::RunJobThread()
{
    m_result = jobFunction ? jobFunction(this, jobContext) : job();
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_jobEndShown = true;
            m_cancelButton->setEnabled(true);
            close();
        },
        Qt::QueuedConnection);
}

void CProgressDialog::OnCancel()
{
    if (!m_cancelButton->isEnabled() || m_ending) {
        return;
    }
    m_ending = true;
    m_cancelRequested = m_cancelRequested || !m_jobEndShown;
    if (m_worker.IsStarted() && !m_worker.HasEnded()) {
        // The dialog stays until the job has returned, so that it never reports to a dialog
        // that is gone; a job that can be stopped is asked to stop.
        m_cancelButton->setEnabled(false);
        if (stopJob) {
            stopJob();
        }
    }
    m_worker.JoinServingEvents();
    EndDialog(IDCANCEL);
    m_ending = false;
}

bool CProgressDialog::CloseCancel()
{
    // On the user-interface thread, in turn with the clicks: a click handled before this is seen
    // here, and one after it finds Cancel disabled.
    bool closed = false;
    RunOnUiThread([this, &closed] {
        if (m_cancelRequested) {
            return;
        }
        m_cancelButton->setEnabled(false);
        closed = true;
    });
    return closed;
}

void CProgressDialog::RunOnUiThread(const std::function<void()>& action)
{
    if (QThread::currentThread() == thread()) {
        action();
    } else {
        QMetaObject::invokeMethod(this, action, Qt::BlockingQueuedConnection);
    }
}

void CProgressDialog::SendSetMessage(const QString& text)
{
    RunOnUiThread([this, text] { OnSetMessage(text); });
}

void CProgressDialog::SendSetPos(int position)
{
    RunOnUiThread([this, position] { OnSetPos(position); });
}

void CProgressDialog::ResetProgress(int maximum)
{
    RunOnUiThread([this, maximum] {
        SetRange(0, maximum);
        m_position = 0;
        m_bar->setValue(0);
        m_countText->setText(QStringLiteral("0"));
    });
}

bool CProgressDialog::OnAppMessage(unsigned message, uintptr_t wParam, intptr_t)
{
    if (message == WM_PROGRESS_SETPOS) {
        OnSetPos(static_cast<int>(wParam));
        return true;
    }
    return false;
}

void CProgressDialog::OnSetMessage(const QString& text)
{
    m_messageLabel->setText(text);
    // The area's size follows the text's lines.
    m_messageArea->updateGeometry();
}

void CProgressDialog::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
    // An empty range would turn the bar into a busy indicator.
    m_bar->setRange(lower, std::max(upper, lower + 1));
}

void CProgressDialog::OnSetPos(int position)
{
    if (position == 0) {
        return;
    }
    m_position = std::clamp(position, m_lower, std::max(m_upper, m_lower));
    m_bar->setValue(m_position);
    int percent = 0;
    if (m_upper > m_lower) {
        percent = static_cast<int>(static_cast<double>(m_position - m_lower) / (m_upper - m_lower) * 100.0);
    } else {
        // Nothing to count: the work is complete once any position is reported.
        percent = 100;
    }
    m_countText->setText(QString::number(percent));
}
