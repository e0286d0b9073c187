#pragma once
// The blank translucent window that follows the pointer while a layout tile is dragged: frameless,
// a tool window that takes no input (the pointer's events reach the windows below), half opaque.

#include <QWidget>

class CDragImageWindow : public QWidget {
    Q_OBJECT

public:
    // A window of the given screen rectangle, shown at once.
    explicit CDragImageWindow(const QRect& screenRect);
    ~CDragImageWindow() override;

    // Moves the window so that its centre lies on the point, keeping its size.
    void CentreOn(const QPoint& screenPoint);
};
