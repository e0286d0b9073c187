#pragma once
// The display list with check boxes. A click in an enabled item's check box (the 16 pixels at
// the left) toggles it at once, leaves the selection alone and posts WM_DISPLAY_CHECK_TOGGLED
// with the item's index to the owner; Space never toggles.

#include <QListWidget>
#include <QPointer>

class CCheckListBoxEx : public QListWidget {
    Q_OBJECT

public:
    static constexpr int kCheckBoxWidth = 16;

    explicit CCheckListBoxEx(QWidget* parent = nullptr);

    // The window that receives WM_DISPLAY_CHECK_TOGGLED; none means no notification.
    void SetOwner(QObject* owner) { m_owner = owner; }
    QObject* Owner() const { return m_owner; }

    int AddString(const QString& text);
    void SetCheck(int index, Qt::CheckState state);
    Qt::CheckState GetCheck(int index) const;
    void EnableItem(int index, bool enable);
    bool IsItemEnabled(int index) const;

    // The item under point (viewport coordinates), -1 when none.
    int ItemFromPoint(const QPoint& point) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // True when the click toggled a check box (and was consumed).
    bool ToggleAt(const QPoint& point);

    QPointer<QObject> m_owner;
    bool m_swallowRelease = false;
};
