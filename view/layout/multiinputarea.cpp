/*
 * Paints one preview window; shrinking the rectangle by one pixel keeps the black outline inside
 * the right and bottom edges.
 */
#include "view/layout/multiinputarea.h"

#include <QPainter>

CMultiInputArea::CMultiInputArea(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CMultiInputArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(isEnabled() ? QBrush(Qt::white) : palette().brush(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
