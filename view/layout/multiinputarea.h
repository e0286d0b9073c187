#pragma once
// One sub-window of the multi-input preview: a black frame filled white, or the workspace colour
// while disabled.

#include <QWidget>

class CMultiInputArea : public QWidget {
    Q_OBJECT

public:
    explicit CMultiInputArea(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
