/*
 * Sets up a window that is moved by its centre, with its attributes and place settled before it is
 * shown.
 */
#include "view/layout/dragimagewindow.h"

CDragImageWindow::CDragImageWindow(const QRect& screenRect)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowOpacity(0.5);
    setGeometry(screenRect);
    show();
}

CDragImageWindow::~CDragImageWindow() = default;

void CDragImageWindow::CentreOn(const QPoint& screenPoint)
{
    // A 200 x 100 window centred on (500, 300) moves to (400, 250).
    move(screenPoint.x() - width() / 2, screenPoint.y() - height() / 2);
}
