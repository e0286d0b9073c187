/*
 * Draws its own tabs and keeps a set of the disabled ones beside Qt's own enabled state. EnableTab
 * changes both together, and a tab that counts as disabled swallows the mouse press and gets its
 * label in the palette's disabled colour.
 */
#include "view/common/tabctrlex.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>

CTabCtrlEx::CTabCtrlEx(QWidget* parent) : QTabBar(parent)
{
    setDrawBase(true);
    setExpanding(false);
}

int CTabCtrlEx::SelectTab(int index)
{
    const int previous = currentIndex();
    setCurrentIndex(index);
    return previous;
}

void CTabCtrlEx::EnableTab(int index, bool enable)
{
    if (index < 0 || index >= count()) {
        return;
    }
    if (enable) {
        // The set tells whether anything changes: enabling a tab that is enabled already causes no
        // repaint.
        if (m_disabled.erase(index) != 0) {
            setTabEnabled(index, true);
            update();
        }
    } else if (m_disabled.insert(index).second) {
        setTabEnabled(index, false);
        update();
    }
}

void CTabCtrlEx::mousePressEvent(QMouseEvent* event)
{
    if (IsTabDisabled(tabAt(event->position().toPoint()))) {
        event->accept();
        return;
    }
    QTabBar::mousePressEvent(event);
}

void CTabCtrlEx::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    for (int index = 0; index < count(); ++index) {
        QStyleOptionTab option;
        initStyleOption(&option, index);
        painter.drawControl(QStyle::CE_TabBarTabShape, option);

        // The white fill leaves the style's tab shape showing as a border, 2 pixels wide at the
        // left, top and right and 1 at the bottom.
        const QRect inner = tabRect(index).adjusted(2, 2, -2, -1);
        painter.fillRect(inner, Qt::white);
        const bool selected = index == currentIndex();
        QColor color = selected ? QColor(0, 0, 255) : QColor(Qt::black);
        if (IsTabDisabled(index)) {
            color = palette().color(QPalette::Disabled, QPalette::WindowText);
        }
        painter.setPen(color);
        const Qt::Alignment alignment =
            selected ? (Qt::AlignHCenter | Qt::AlignVCenter) : (Qt::AlignHCenter | Qt::AlignBottom);
        painter.drawText(inner.adjusted(0, 0, 0, -2), alignment | Qt::TextSingleLine, tabText(index));
    }
}
