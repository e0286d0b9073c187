// A user's hands for window tests: clicks and keys that reach only what a person could reach.
// Every helper first checks that the control can be seen and used where it stands (shown,
// enabled, not zero-sized, wholly inside each of its parents and its window, the topmost widget
// at the point clicked, its window not blocked by a modal dialog it does not belong to, and its
// window wholly inside the screen's available area); a control that fails any of these fails the
// test with its object name and the reason, instead of being pressed behind the user's back.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QString>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace quilvane::test {

inline std::string WidgetName(const QWidget* w) {
    return w->objectName().isEmpty() ? std::string(w->metaObject()->className()) : w->objectName().toStdString();
}

// The screen area a test's windows must lie in when it is narrower than the screens Qt reports
// (a desktop panel takes part of a laptop screen); empty when the screens' own area holds.
inline std::optional<QRect>& OverriddenScreenArea() {
    static std::optional<QRect> area;
    return area;
}

// For one test: windows must lie inside `area` (e.g. 1366 x 720, a laptop screen less its panel).
class ScopedScreenArea {
public:
    explicit ScopedScreenArea(QRect area) : m_before(OverriddenScreenArea()) { OverriddenScreenArea() = area; }
    ~ScopedScreenArea() { OverriddenScreenArea() = m_before; }
    ScopedScreenArea(const ScopedScreenArea&) = delete;
    ScopedScreenArea& operator=(const ScopedScreenArea&) = delete;

private:
    std::optional<QRect> m_before;
};

// Why a user could not see all of `window` on the screen, or "" when they could: its frame must
// lie inside one screen's available area (the area a maximised window takes).
inline std::string OffScreenReason(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    auto describe = [&](QRect area) {
        return WidgetName(window) + " (" + std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " +
               std::to_string(frame.width()) + "x" + std::to_string(frame.height()) +
               ") does not fit the screen's available area (" + std::to_string(area.x()) + "," +
               std::to_string(area.y()) + " " + std::to_string(area.width()) + "x" + std::to_string(area.height()) +
               ")";
    };
    if (const std::optional<QRect>& area = OverriddenScreenArea()) {
        return area->contains(frame) ? std::string() : describe(*area);
    }
    QRect nearest;
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().contains(frame)) return {};
        if (nearest.isNull() || screen->geometry().intersects(frame)) nearest = screen->availableGeometry();
    }
    return describe(nearest);
}

// The window that stands highest among `w`'s parents (a dialog's owner's owner, ...).
inline const QWidget* RootWindow(const QWidget* w) {
    const QWidget* root = w->window();
    while (root->parentWidget() != nullptr) root = root->parentWidget()->window();
    return root;
}

// Why a modal dialog keeps the user from `window`, or "" when nothing does. The dialog on top
// (and any window it owns) takes the input; an application-modal one blocks every other window,
// a window-modal one the windows of the family it belongs to.
inline std::string BlockedReason(const QWidget* window) {
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == window) return {};
    for (const QWidget* p = window->parentWidget(); p != nullptr; p = p->parentWidget()) {
        if (p == modal) return {};
    }
    const bool blocked = modal->windowModality() == Qt::ApplicationModal ||
                         (modal->windowModality() == Qt::WindowModal && RootWindow(modal) == RootWindow(window));
    return blocked ? WidgetName(window) + " is blocked by the modal " + WidgetName(modal) : std::string();
}

// Scrolls every scroll area that holds `w` so that it shows `w`, as a user scrolls to a control
// before pressing it.
inline void ScrollIntoView(const QWidget* w) {
    for (QWidget* p = w->parentWidget(); p != nullptr && !p->isWindow(); p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p); area != nullptr && area->widget() != nullptr &&
                                                        area->widget()->isAncestorOf(w)) {
            // The whole control, not only an edit's cursor as QScrollArea::ensureWidgetVisible would.
            const QRect inView(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
            const QRect view = area->viewport()->rect();
            auto scroll = [](QScrollBar* bar, int from, int to, int viewFrom, int viewTo) {
                if (from < viewFrom || to - from > viewTo - viewFrom) {
                    bar->setValue(bar->value() - (viewFrom - from));
                } else if (to > viewTo) {
                    bar->setValue(bar->value() + (to - viewTo));
                }
            };
            scroll(area->horizontalScrollBar(), inView.left(), inView.right(), view.left(), view.right());
            scroll(area->verticalScrollBar(), inView.top(), inView.bottom(), view.top(), view.bottom());
        }
    }
}

// Why a user could not press the widget at `point` (its own coordinates), or "" when they could.
inline std::string UnreachableReason(const QWidget* w, QPoint point) {
    if (w == nullptr) return "no such widget";
    const std::string name = WidgetName(w);
    if (!w->isVisible()) return name + " is hidden";
    ScrollIntoView(w);
    if (!w->isEnabled()) return name + " is disabled";
    if (w->width() <= 0 || w->height() <= 0) return name + " has no size";
    const QRect own = w->rect();
    // A window of its own (a popup menu, a dialog) lies wherever it was placed, not in its parent.
    for (const QWidget* p = w->isWindow() ? nullptr : w->parentWidget(); p != nullptr; p = p->parentWidget()) {
        const QRect inParent(w->mapTo(p, own.topLeft()), own.size());
        if (!p->rect().contains(inParent)) return name + " lies outside " + WidgetName(p);
        if (p->isWindow()) break;
    }
    const QWidget* window = w->window();
    if (std::string blocked = BlockedReason(window); !blocked.empty()) return name + ": " + blocked;
    if (std::string off = OffScreenReason(window); !off.empty()) return name + ": " + off;
    const QPoint inWindow = w->mapTo(window, point);
    const QWidget* hit = window->childAt(inWindow);
    if (hit != nullptr && hit != w && !w->isAncestorOf(hit)) return name + " is covered by " + WidgetName(hit);
    return {};
}

inline std::string UnreachableReason(const QWidget* w) {
    return w == nullptr ? "no such widget" : UnreachableReason(w, w->rect().center());
}

inline ::testing::AssertionResult Reachable(const QWidget* w) {
    const std::string why = UnreachableReason(w);
    if (why.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "a user cannot reach it: " << why;
}

// A left click at the widget's centre (a button, tab, ...); on a check box or radio button at
// its indicator, as only the indicator and the text take a click and a box may be wider than both.
inline ::testing::AssertionResult UserClick(QWidget* w, QPoint point = QPoint(-1, -1)) {
    if (w != nullptr && point == QPoint(-1, -1)) {
        const bool indicator = qobject_cast<QCheckBox*>(w) != nullptr || qobject_cast<QRadioButton*>(w) != nullptr;
        point = indicator ? QPoint(std::min(7, w->width() / 2), w->height() / 2) : w->rect().center();
    }
    const std::string why = UnreachableReason(w, point);
    if (!why.empty()) return ::testing::AssertionFailure() << "cannot click: " << why;
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, point);
    return ::testing::AssertionSuccess();
}

// Clicks into an edit (or spin box), selects what it holds and types `text` over it.
inline ::testing::AssertionResult UserType(QWidget* w, const QString& text) {
    const std::string why = UnreachableReason(w);
    if (!why.empty()) return ::testing::AssertionFailure() << "cannot type: " << why;
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    QWidget* target = w;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) target = spin->findChild<QLineEdit*>();
    target->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Delete);
    QTest::keyClicks(target, text);
    return ::testing::AssertionSuccess();
}

// A key pressed while the widget has the focus (Return in an edit, arrows in a list, ...).
inline ::testing::AssertionResult UserKey(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const std::string why = UnreachableReason(w);
    if (!why.empty()) return ::testing::AssertionFailure() << "cannot press a key in: " << why;
    w->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(w, key, modifiers);
    return ::testing::AssertionSuccess();
}

// Clicks row `row` of a list or table (at the row's rectangle, scrolled into view first as a
// user would scroll).
inline ::testing::AssertionResult UserClickRow(QAbstractItemView* view, int row, int column = 0,
                                               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const std::string why = UnreachableReason(view);
    if (!why.empty()) return ::testing::AssertionFailure() << "cannot click a row: " << why;
    const QModelIndex index = view->model()->index(row, column);
    if (!index.isValid()) return ::testing::AssertionFailure() << "the list has no row " << row;
    view->scrollTo(index);
    const QRect rect = view->visualRect(index);
    if (rect.isEmpty() || !view->viewport()->rect().contains(rect.center()))
        return ::testing::AssertionFailure() << "row " << row << " cannot be shown in its list";
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, rect.center());
    return ::testing::AssertionSuccess();
}

// Clicks tab `index` of a tab bar; a tab a user cannot select (disabled, or left unselected by
// the click) fails.
inline ::testing::AssertionResult UserClickTab(QTabBar* tabs, int index) {
    if (tabs == nullptr) return ::testing::AssertionFailure() << "no such tab bar";
    if (index < 0 || index >= tabs->count()) return ::testing::AssertionFailure() << "the tab bar has no tab " << index;
    if (!tabs->isTabEnabled(index))
        return ::testing::AssertionFailure() << "tab " << index << " (" << tabs->tabText(index).toStdString()
                                             << ") is disabled";
    if (::testing::AssertionResult clicked = UserClick(tabs, tabs->tabRect(index).center()); !clicked) return clicked;
    if (tabs->currentIndex() != index)
        return ::testing::AssertionFailure() << "tab " << index << " was not selected by the click";
    return ::testing::AssertionSuccess();
}

// Chooses item `index` of a combo box the way a user does with the keyboard on its open list:
// click the combo (the list opens), move to the item, Return. It succeeds when the combo reported
// the item chosen (its activated signal); what the program then shows (it may put back the item
// before, after a No to its question) is for the test to check.
inline ::testing::AssertionResult UserChoose(QComboBox* combo, int index) {
    const std::string why = UnreachableReason(combo);
    if (!why.empty()) return ::testing::AssertionFailure() << "cannot choose: " << why;
    if (index < 0 || index >= combo->count())
        return ::testing::AssertionFailure() << "the combo has no item " << index;
    int chosen = -1;
    const QMetaObject::Connection report =
        QObject::connect(combo, &QComboBox::activated, combo, [&chosen](int item) { chosen = item; });
    QTest::mouseClick(combo, Qt::LeftButton, Qt::NoModifier, combo->rect().center());
    QAbstractItemView* list = combo->view();
    if (list == nullptr || !list->isVisible()) {
        // Some styles open no list on a click; the keyboard still works on the focused combo.
        combo->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < index; ++i) QTest::keyClick(combo, Qt::Key_Down);
    } else {
        const int from = list->currentIndex().isValid() ? list->currentIndex().row() : 0;
        const Qt::Key step = index >= from ? Qt::Key_Down : Qt::Key_Up;
        for (int i = 0; i < std::abs(index - from); ++i) QTest::keyClick(list, step);
        QTest::keyClick(list, Qt::Key_Return);
    }
    QObject::disconnect(report);
    if (chosen != index)
        return ::testing::AssertionFailure() << "item " << index << " could not be chosen (disabled?)";
    return ::testing::AssertionSuccess();
}

// Chooses the combo item whose text is `text`.
inline ::testing::AssertionResult UserChoose(QComboBox* combo, const QString& text) {
    if (combo == nullptr) return ::testing::AssertionFailure() << "no such combo";
    const int index = combo->findText(text);
    if (index < 0) return ::testing::AssertionFailure() << "the combo has no item \"" << text.toStdString() << "\"";
    return UserChoose(combo, index);
}

}  // namespace quilvane::test
