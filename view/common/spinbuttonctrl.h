#pragma once
// The up-down buttons beside a numeric CEditEx. A press steps the edit's value by one (integer
// edit) or by one tenth (decimal edit) within the spin's range and the edit's limits. The buttons
// are enabled exactly while the edit is, and a disabled edit is never stepped.

#include <QPointer>
#include <QWidget>

#include <functional>

class CEditEx;
class QToolButton;

class CSpinButtonCtrl : public QWidget {
    Q_OBJECT

public:
    explicit CSpinButtonCtrl(QWidget* parent = nullptr);

    void SetRange(int lower, int upper);
    int Lower() const { return m_lower; }
    int Upper() const { return m_upper; }
    void SetBuddy(CEditEx* edit);
    CEditEx* Buddy() const { return m_buddy; }

    // Moves the buddy's value by steps (negative: down).
    void Step(int steps);

    // Sees every press first (steps as Step gets them); when it answers true the spin leaves
    // the buddy alone, as the handler has taken care of the value.
    std::function<bool(int steps)> deltaHandler;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_lower = 0;
    int m_upper = 100;
    QPointer<CEditEx> m_buddy;
    QObject* m_buddyObject = nullptr;  // compared only: events arrive while the edit is destroyed
    QToolButton* m_up;
    QToolButton* m_down;
};
