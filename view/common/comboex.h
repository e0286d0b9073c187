#pragma once
// A combo box that runs a callback on every left-button press before its list opens, so that
// its owner can refill it.

#include <QComboBox>

#include <functional>

class CComboEx : public QComboBox {
    Q_OBJECT

public:
    explicit CComboEx(QWidget* parent = nullptr);

    void SetClickCallback(std::function<void(int context)> callback, int context);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void(int)> m_clickCallback;
    int m_clickContext = 0;
};
