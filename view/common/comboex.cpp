/*
 * Runs the owner's callback on a left press and only then lets QComboBox handle it, so the list
 * opens with whatever items the callback left.
 */
#include "view/common/comboex.h"

#include <QMouseEvent>

#include <utility>

CComboEx::CComboEx(QWidget* parent) : QComboBox(parent)
{
}

void CComboEx::SetClickCallback(std::function<void(int context)> callback, int context)
{
    m_clickCallback = std::move(callback);
    m_clickContext = context;
}

void CComboEx::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_clickCallback) {
        m_clickCallback(m_clickContext);
    }
    QComboBox::mousePressEvent(event);
}
