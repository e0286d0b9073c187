/*
 * Keeps check toggling apart from selection in a list widget. A left press is first offered to
 * ToggleAt, which flips the item and posts a message to the owner; presses it declines go on to
 * QListWidget. A press that was consumed sets m_swallowRelease, so the matching release is kept
 * from the base class too.
 */
#include "view/common/checklistboxex.h"

#include "view/common/appmessage.h"

#include <QKeyEvent>
#include <QMouseEvent>

CCheckListBoxEx::CCheckListBoxEx(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

int CCheckListBoxEx::AddString(const QString& text)
{
    // Passing the list as parent also appends the item, so row() below gives its final index.
    auto* newItem = new QListWidgetItem(text, this);
    // The check state is drawn but only this control changes it, so that every toggle is reported.
    newItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    newItem->setCheckState(Qt::Unchecked);
    return row(newItem);
}

void CCheckListBoxEx::SetCheck(int index, Qt::CheckState state)
{
    if (QListWidgetItem* entry = item(index)) {
        entry->setCheckState(state);
    }
}

Qt::CheckState CCheckListBoxEx::GetCheck(int index) const
{
    const QListWidgetItem* entry = item(index);
    return entry ? entry->checkState() : Qt::Unchecked;
}

void CCheckListBoxEx::EnableItem(int index, bool enable)
{
    if (QListWidgetItem* entry = item(index)) {
        entry->setFlags(enable ? (entry->flags() | Qt::ItemIsEnabled) : (entry->flags() & ~Qt::ItemIsEnabled));
    }
}

bool CCheckListBoxEx::IsItemEnabled(int index) const
{
    const QListWidgetItem* entry = item(index);
    return entry && (entry->flags() & Qt::ItemIsEnabled);
}

int CCheckListBoxEx::ItemFromPoint(const QPoint& point) const
{
    // Item rectangles are in viewport coordinates, as mouse positions are, so a scrolled list
    // needs no correction here.
    for (int index = 0; index < count(); ++index) {
        const QRect rect = visualItemRect(item(index));
        if (rect.isValid() && rect.contains(point)) {
            return index;
        }
    }
    return -1;
}

bool CCheckListBoxEx::ToggleAt(const QPoint& point)
{
    const int index = ItemFromPoint(point);
    // The box occupies x below 16: a press at x = 15 toggles, one at x = 16 is declined and
    // selects as usual.
    if (index < 0 || !IsItemEnabled(index) || point.x() >= kCheckBoxWidth) {
        return false;
    }
    SetCheck(index, GetCheck(index) == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
    // m_owner is a QPointer and turns null when the owner is destroyed; the toggle still happens
    // then, without a message.
    if (m_owner) {
        PostAppMessage(m_owner, WM_DISPLAY_CHECK_TOGGLED, static_cast<uintptr_t>(index), 0);
    }
    return true;
}

void CCheckListBoxEx::keyPressEvent(QKeyEvent* event)
{
    // The base class would act on Space, so the key is accepted and dropped; other keys keep their
    // list behaviour.
    if (event->key() == Qt::Key_Space) {
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void CCheckListBoxEx::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && ToggleAt(event->position().toPoint())) {
        m_swallowRelease = true;
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

void CCheckListBoxEx::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click arrives as a press first, which has toggled already.
    const QPoint point = event->position().toPoint();
    // Only consumes the event. For a double click at x = 5 Qt sends press, release, double click,
    // release: the press toggles, the rest are swallowed, and the owner gets one message.
    const int index = ItemFromPoint(point);
    if (event->button() == Qt::LeftButton && index >= 0 && IsItemEnabled(index) && point.x() < kCheckBoxWidth) {
        m_swallowRelease = true;
        event->accept();
        return;
    }
    QListWidget::mouseDoubleClickEvent(event);
}

void CCheckListBoxEx::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_swallowRelease) {
        m_swallowRelease = false;
        event->accept();
        return;
    }
    QListWidget::mouseReleaseEvent(event);
}
