/*
 * Drives real CEditEx widgets with inserted characters, key events, focus events and SetValue, and
 * checks the text shown, the caret and the two callbacks. The helpers set the limits through the
 * edit's fields and send the focus loss. Each test builds its own edit, so no text or limits carry
 * over. The tests about change reports declare FakeUiTimers before the edit: the fake factory is
 * then in place for the edit's timers, and time moves only through Advance.
 */
#include "view/common/editex.h"

#include "tests/commadecimallocale.h"
#include "tests/view/common/fakeuitimers.h"
#include "tests/view/common/qtenvironment.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

// Registers the environment before the tests run, because Qt needs a QApplication before the first
// widget is built.
QUILVANE_QT_TEST_ENVIRONMENT();

namespace {

// Sends the event straight to the edit, so no window has to be shown or hold the focus. sendEvent
// is synchronous: the edit has handled the loss when this returns.
void LoseFocus(CEditEx& edit, Qt::FocusReason reason = Qt::TabFocusReason)
{
    QFocusEvent event(QEvent::FocusOut, reason);
    QCoreApplication::sendEvent(&edit, &event);
}

// One entry of shownAfterEachKey belongs to each character of typed, refused ones included: "-3"
// in an unsigned field gives {"", "3"}.
struct TypingCase {
    const char* name;
    std::function<void(CEditEx&)> setup;
    QString typed;
    std::vector<QString> shownAfterEachKey;
    QString shownAfterFocusLoss;
};

void IntegerLimits(CEditEx& edit, float minimum, float maximum)
{
    edit.numeric = 1;
    edit.minimum = minimum;
    edit.maximum = maximum;
    // A minimum of -10 gives 0, so a minus can be typed; a minimum of 0 or 10 gives 1.
    edit.unsignedOnly = minimum < 0 ? 0 : 1;
}

void DecimalLimits(CEditEx& edit, float minimum, float maximum, int decimals)
{
    IntegerLimits(edit, minimum, maximum);
    // IntegerLimits leaves this field alone, so it has to be cleared here for a dot to be
    // accepted.
    edit.integerOnly = 0;
    edit.decimals = decimals;
}

}  // namespace

// The maximum holds while typing, but a positive minimum waits for the focus loss, since a short
// number may still grow: with 10 to 100, "5" could become "50", so it stays and turns into "10"
// only when left. A number below a negative minimum can only move further away with more digits,
// so "-50" becomes "-10" at once.
TEST(EditEx, RepairsNumbersWhileTypingAndSetsTheMinimumWhenLeft)
{
    const std::vector<TypingCase> cases = {
        {"clamps 150 to the maximum at once", [](CEditEx& e) { IntegerLimits(e, 0, 100); }, "150",
         {"1", "15", "100"}, "100"},
        {"keeps a value under a positive minimum while typing", [](CEditEx& e) { IntegerLimits(e, 10, 100); }, "5",
         {"5"}, "10"},
        {"completes a leading dot and drops a second dot and digit", [](CEditEx& e) { DecimalLimits(e, 0, 100, 1); },
         ".5.7", {"0.", "0.5", "0.5", "0.5"}, "0.5"},
        {"shows a maximum below one with one decimal", [](CEditEx& e) { DecimalLimits(e, 0, 0.5f, 1); }, "3", {"0.5"},
         "0.5"},
        {"keeps a lone minus and sets the minimum when left", [](CEditEx& e) { IntegerLimits(e, -10, 10); }, "-",
         {"-"}, "-10"},
        {"clamps a negative number to the minimum", [](CEditEx& e) { IntegerLimits(e, -10, 10); }, "-50",
         {"-", "-5", "-10"}, "-10"},
        {"refuses a minus when unsigned", [](CEditEx& e) { IntegerLimits(e, 0, 10); }, "-3", {"", "3"}, "3"},
        {"drops letters", [](CEditEx& e) { IntegerLimits(e, 0, 1000); }, "1a2", {"1", "1", "12"}, "12"},
        {"drops a leading zero", [](CEditEx& e) { IntegerLimits(e, 0, 1000); }, "05", {"0", "5"}, "5"},
        {"sets the int range's minimum in an empty field", [](CEditEx& e) { e.numeric = 1; }, "", {},
         "-2147483648"},
        {"clamps an overlong number to the int range", [](CEditEx& e) { e.numeric = 1; }, "99999999999",
         {"9", "99", "999", "9999", "99999", "999999", "9999999", "99999999", "999999999", "2147483647",
          "2147483647"},
         "2147483647"},
        {"keeps printable ASCII only", [](CEditEx& e) { e.printableAsciiOnly = 1; }, QString::fromUtf8("aＡb\tc"),
         {"a", "a", "ab", "ab", "abc"}, "abc"},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        CEditEx edit;
        c.setup(edit);
        std::vector<QString> shown;
        for (const QChar character : c.typed) {
            // Inserts at the caret, so where one repair leaves the caret decides where the next
            // character lands.
            edit.insert(QString(character));
            shown.push_back(edit.text());
        }
        EXPECT_EQ(shown, c.shownAfterEachKey);
        LoseFocus(edit);
        EXPECT_EQ(edit.text(), c.shownAfterFocusLoss);
    }
}

// The first key turns "." into "0.", and the caret must then stand at 2. Left at 1, it would put
// the 5 before the dot.
TEST(EditEx, PutsTheCaretAfterTheDigitWhenALeadingZeroIsAdded)
{
    CEditEx edit;
    DecimalLimits(edit, 0, 100, 1);
    QTest::keyClicks(&edit, ".5");
    EXPECT_EQ(edit.text(), "0.5");
    EXPECT_EQ(edit.cursorPosition(), 3);
}

TEST(EditEx, MovesTheCaretToTheEndWhenAPasteShrinksTheText)
{
    CEditEx edit;
    edit.printableAsciiOnly = 1;
    edit.setText("ab");
    edit.setCursorPosition(2);
    // The caret stands at 6 after the insert; dropping the four full-width characters leaves a
    // text of length 2, so the caret has to come back with it.
    edit.insert(QString::fromUtf8("ＸＹＺｑ"));
    EXPECT_EQ(edit.text(), "ab");
    EXPECT_EQ(edit.cursorPosition(), 2);
}

TEST(EditEx, HalfWidthModeSwallowsTypedFullWidthCharacters)
{
    CEditEx edit;
    edit.halfWidthOnly = 1;
    for (const QString& typed : {QString("a"), QString::fromUtf8("あ"), QString("1")}) {
        // The event's text alone carries the character; the key code says nothing about it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
        QCoreApplication::sendEvent(&edit, &press);
    }
    EXPECT_EQ(edit.text(), "a1");
    edit.insert(QString::fromUtf8("漢ｶ"));  // a paste: half-width katakana stays
    EXPECT_EQ(edit.text(), QString::fromUtf8("a1ｶ"));
}

TEST(EditEx, ReadsAndShowsDecimalsWithADotOnACommaDecimalDesktop)
{
    CommaDecimalLocale german;
    QUILVANE_SKIP_WITHOUT_COMMA_LOCALE(german);
    CEditEx edit;
    DecimalLimits(edit, -5, 100, 2);
    QTest::keyClicks(&edit, "0.5");
    EXPECT_EQ(edit.text(), "0.5");
    QTest::keyClicks(&edit, "7");
    EXPECT_EQ(edit.text(), "0.57");
    edit.clear();
    QTest::keyClicks(&edit, "150.25");  // clamped to the maximum with the typed decimals
    EXPECT_EQ(edit.text(), "100.00");
    edit.clear();
    QTest::keyClicks(&edit, "-2.5");
    LoseFocus(edit);  // above the minimum: kept as typed
    EXPECT_EQ(edit.text(), "-2.5");
    // Formatting is checked as well as typing: the C library's comma must not turn this into
    // "1,25".
    edit.SetValue(1.25f, 0);
    EXPECT_EQ(edit.text(), "1.25");
}

TEST(EditEx, SetValueClampsAndFormatsByMode)
{
    CEditEx edit;
    edit.numeric = 1;
    edit.integerOnly = 0;
    edit.SetValue(7.25f, 0);
    EXPECT_EQ(edit.text(), "7.250");
    edit.integerOnly = 1;
    edit.SetValue(7.25f, 0);
    EXPECT_EQ(edit.text(), "7");
    edit.minimum = 10;
    edit.maximum = 5;  // crossed limits: the maximum wins
    // Raising 7 to the minimum 10 and then cutting it to the maximum gives 5; the opposite order
    // would end at 10.
    edit.SetValue(7.0f, 0);
    EXPECT_EQ(edit.text(), "5");
    EXPECT_EQ(edit.GetIntValue(), 5);
}

TEST(EditEx, ReportsAChangeOnce1000MsAfterTheLastEdit)
{
    FakeUiTimers timers;
    CEditEx edit;
    IntegerLimits(edit, 0, 999);
    std::vector<long long> calls;
    edit.SetChangeCallback([&](int context, CEditEx* source) {
        EXPECT_EQ(context, 42);
        EXPECT_EQ(source, &edit);
        // Advance sets the time to a timer's deadline before firing it, so this records the moment
        // the report was due, not the end of the step.
        calls.push_back(timers.Now());
    }, 42);

    QTest::keyClick(&edit, Qt::Key_1);
    timers.Advance(400);
    QTest::keyClick(&edit, Qt::Key_2);
    timers.Advance(400);
    QTest::keyClick(&edit, Qt::Key_3);
    // The keys fall at 0, 400 and 800 ms and each restarts the wait, so at 1799 nothing is
    // reported and the next millisecond brings the only call.
    timers.Advance(999);
    EXPECT_TRUE(calls.empty());
    timers.Advance(1);
    EXPECT_EQ(calls, std::vector<long long>{1800});
    timers.Advance(10000);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_FALSE(edit.IsChangePending());
}

TEST(EditEx, FocusLossReportsAPendingChangeAtOnceAndNeverAgain)
{
    FakeUiTimers timers;
    CEditEx edit;
    IntegerLimits(edit, 10, 100);
    int changes = 0;
    int focusLosses = 0;
    edit.SetChangeCallback([&](int, CEditEx* source) {
        ++changes;
        EXPECT_EQ(source->text(), "10");  // the repaired value is what gets reported
    }, 0);
    edit.SetKillFocusCallback([&](int, CEditEx*) { ++focusLosses; }, 0);

    QTest::keyClick(&edit, Qt::Key_5);
    // Less than the 1000 ms wait, so the change is still pending when the focus goes.
    timers.Advance(300);
    LoseFocus(edit);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(focusLosses, 1);
    // A timer left running by the focus loss would fire in this span and count a second change.
    timers.Advance(5000);
    EXPECT_EQ(changes, 1);

    LoseFocus(edit);  // nothing pending: only the kill-focus callback
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(focusLosses, 2);

    // The edit's context menu is no leaving of the field: an emptied field stays empty for a paste.
    edit.clear();
    LoseFocus(edit, Qt::PopupFocusReason);
    EXPECT_EQ(edit.text(), "");
    EXPECT_EQ(focusLosses, 2);
    // Time must not advance after this: the pending change would fire, and the callback above
    // accepts only "10".
    EXPECT_TRUE(edit.IsChangePending());
}

TEST(EditEx, ChangesFromCodeWithoutNotifyAreNotReported)
{
    FakeUiTimers timers;
    CEditEx edit;
    edit.numeric = 1;
    int changes = 0;
    edit.SetChangeCallback([&](int, CEditEx*) { ++changes; }, 0);
    edit.SetValue(12, 0);
    timers.Advance(2000);
    EXPECT_EQ(changes, 0);
    // With notify set, the report still waits the usual 1000 ms. 13 differs from 12, so the text
    // really changes.
    edit.SetValue(13, 1);
    timers.Advance(1000);
    EXPECT_EQ(changes, 1);
}
