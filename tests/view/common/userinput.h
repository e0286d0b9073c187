// A user's hands for window tests: clicks and keys that reach only what a person could reach.
// Every helper first checks that the control can be seen and used where it stands (shown,
// enabled, not zero-sized, wholly inside each of its parents and its window, and the topmost
// widget at the point clicked); a control that fails any of these fails the test with its
// object name and the reason, instead of being pressed behind the user's back.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace quilvane::test {

// Why a user could not press the widget at `point` (its own coordinates), or "" when they could.
inline std::string UnreachableReason(const QWidget* w, QPoint point) {
    if (w == nullptr) return "no such widget";
    const std::string name = w->objectName().isEmpty() ? std::string(w->metaObject()->className())
                                                         : w->objectName().toStdString();
    if (!w->isVisible()) return name + " is hidden";
    if (!w->isEnabled()) return name + " is disabled";
    if (w->width() <= 0 || w->height() <= 0) return name + " has no size";
    const QRect own = w->rect();
    // A window of its own (a popup menu, a dialog) lies wherever it was placed, not in its parent.
    for (const QWidget* p = w->isWindow() ? nullptr : w->parentWidget(); p != nullptr; p = p->parentWidget()) {
        const QRect inParent(w->mapTo(p, own.topLeft()), own.size());
        if (!p->rect().contains(inParent)) {
            const std::string parent =
                p->objectName().isEmpty() ? std::string(p->metaObject()->className()) : p->objectName().toStdString();
            return name + " lies outside " + parent;
        }
        if (p->isWindow()) break;
    }
    const QWidget* window = w->window();
    const QPoint inWindow = w->mapTo(window, point);
    const QWidget* hit = window->childAt(inWindow);
    if (hit != nullptr && hit != w && !w->isAncestorOf(hit)) {
        const std::string other =
            hit->objectName().isEmpty() ? std::string(hit->metaObject()->className()) : hit->objectName().toStdString();
        return name + " is covered by " + other;
    }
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

// Chooses item `index` of a combo box the way a user does with the keyboard on its open list:
// click the combo (the list opens), move to the item, Return.
inline ::testing::AssertionResult UserChoose(QComboBox* combo, int index) {
    const std::string why = UnreachableReason(combo);
    if (!why.empty()) return ::testing::AssertionFailure() << "cannot choose: " << why;
    if (index < 0 || index >= combo->count())
        return ::testing::AssertionFailure() << "the combo has no item " << index;
    QTest::mouseClick(combo, Qt::LeftButton, Qt::NoModifier, combo->rect().center());
    QAbstractItemView* list = combo->view();
    if (list == nullptr || !list->isVisible()) {
        // Some styles open no list on a click; the keyboard still works on the focused combo.
        combo->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < index; ++i) QTest::keyClick(combo, Qt::Key_Down);
        return combo->currentIndex() == index ? ::testing::AssertionSuccess()
                                              : ::testing::AssertionFailure() << "item " << index << " cannot be chosen";
    }
    const int from = list->currentIndex().isValid() ? list->currentIndex().row() : 0;
    const Qt::Key step = index >= from ? Qt::Key_Down : Qt::Key_Up;
    for (int i = 0; i < std::abs(index - from); ++i) QTest::keyClick(list, step);
    QTest::keyClick(list, Qt::Key_Return);
    if (combo->currentIndex() != index)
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
