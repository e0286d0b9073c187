#pragma once
// An owner-drawn tab strip that can disable single tabs (drawn grey; clicks on them do not select
// them) and select a tab from code. Owners switch their page on currentChanged, which also
// follows a selection made from code.

#include <QTabBar>

#include <set>

class CTabCtrlEx : public QTabBar {
    Q_OBJECT

public:
    explicit CTabCtrlEx(QWidget* parent = nullptr);

    // Selects index (also a disabled tab) and returns the previous selection.
    int SelectTab(int index);
    void EnableTab(int index, bool enable);
    bool IsTabDisabled(int index) const { return m_disabled.count(index) != 0; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::set<int> m_disabled;
};
