/*
 * Checks what the dialog base class gives its dialogs and panels: which keys and closes end them,
 * how controls are found by id and get their texts by key, and how combo boxes, labels and spin
 * buttons are set up. Small subclasses count the OK and Cancel calls and still pass them on to the
 * base class, so the real closing behaviour is what gets observed. Combo notifications are posted,
 * so those checks look once before and once after processEvents().
 */
#include "view/common/dialogbase.h"

#include "tests/view/common/qtenvironment.h"
#include "view/common/editex.h"
#include "view/common/panelbase.h"
#include "view/common/spinbuttonctrl.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Its one label has control id 1058 and a known starting text, which lets the text tests tell an
// untouched label from a changed one.
class CountingDialog : public CDialogBase {
public:
    CountingDialog() : CDialogBase(0, nullptr)
    {
        auto* layout = new QVBoxLayout(this);
        label = new QLabel(QStringLiteral("template text"), this);
        SetControlId(label, 1058);
        layout->addWidget(label);
    }
    int cancels = 0;
    int oks = 0;
    QLabel* label;

protected:
    void OnCancel() override
    {
        // Counted before the base class call, which ends the dialog.
        ++cancels;
        CDialogBase::OnCancel();
    }
    void OnOK() override
    {
        ++oks;
        CDialogBase::OnOK();
    }
};

// A panel embedded in a dialog, with one edit to receive keys. The keys are sent to the edit
// because Enter and Esc normally travel from the focused child up through its parents.
class CountingPanel : public CPanelBase {
public:
    explicit CountingPanel(CDialogBase* owner) : CPanelBase(0, owner)
    {
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        layout->addWidget(edit);
    }
    QLineEdit* edit;
};

// Delivers only the key press, directly and before returning. It needs neither focus nor an active
// window, and no release follows.
void PressKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &press);
}

}  // namespace

TEST(DialogBase, EscAndAltF4NeverCloseADialog)
{
    CountingDialog dialog;
    dialog.show();
    PressKey(&dialog, Qt::Key_Escape);
    PressKey(&dialog, Qt::Key_F4, Qt::AltModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.cancels, 0);
    dialog.close();  // the close box still ends it, as Cancel
    // Exactly one: the two key presses before it added nothing, and closing runs OnCancel once.
    EXPECT_EQ(dialog.cancels, 1);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(DialogBase, PanelsIgnoreEnterAndEsc)
{
    CountingDialog owner;
    auto* panel = new CountingPanel(&owner);
    owner.layout()->addWidget(panel);
    owner.show();
    // As a child widget in the owner's layout the panel is no window of its own, so a key it let
    // through could reach the owner. That is why the owner's counters are checked below.
    EXPECT_FALSE(panel->isWindow());
    PressKey(panel->edit, Qt::Key_Return);
    PressKey(panel->edit, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(owner.isVisible());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(owner.oks, 0);
    EXPECT_EQ(owner.cancels, 0);
    EXPECT_EQ(panel->Owner(), &owner);
}

TEST(DialogBase, FindsControlsByIdAndTakesTheirTextsByKey)
{
    CountingDialog dialog;
    ASSERT_EQ(dialog.GetDlgItem(1058), dialog.label);
    // The id is also visible as the object name, "ctl" followed by the number.
    EXPECT_EQ(dialog.label->objectName(), "ctl1058");
    EXPECT_EQ(GetControlId(dialog.label), 1058);
    EXPECT_EQ(dialog.GetDlgItem(9999), nullptr);

    // A key without a text leaves the label alone when no fallback is given; otherwise the
    // fallback is shown. A key that has a text wins over the fallback.
    dialog.SetItemTextByKey(1058, "No.SuchKey");
    EXPECT_EQ(dialog.label->text(), "template text");
    dialog.SetItemTextByKey(1058, "No.SuchKey", QStringLiteral("fallback"));
    EXPECT_EQ(dialog.label->text(), "fallback");
    dialog.SetItemTextByKey(1058, "Word.Cancel", QStringLiteral("fallback"));
    EXPECT_EQ(dialog.label->text(), "Cancel");
    dialog.SetItemTextByKey(9999, "Word.Cancel");  // no such control: nothing
}

TEST(DialogBase, SelectComboItemByDataPostsAChangeOnlyWhenTheSelectionMoved)
{
    // One row per outcome: the index selected beforehand, the data looked for, and the index and
    // number of activated signals expected afterwards. The items hold 10, 20 and 30, so data 30
    // means index 2, and data 99 matches nothing and falls back to index 0.
    struct Case {
        const char* name;
        int selectedBefore;
        qint64 data;
        bool notify;
        int selectedAfter;
        int posted;
    };
    const Case cases[] = {
        {"another item", 0, 30, true, 2, 1},
        {"the same item", 2, 30, true, 2, 0},
        {"unknown data selects the first item", 1, 99, true, 0, 1},
        {"unknown data with the first item selected", 0, 99, true, 0, 0},
        {"without notify", 0, 20, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingDialog dialog;
        QComboBox combo(&dialog);
        AddComboItem(&combo, "ten", 10);
        AddComboItem(&combo, "twenty", 20);
        AddComboItem(&combo, "thirty", 30);
        // Set before the spies exist, so this change is not counted.
        combo.setCurrentIndex(c.selectedBefore);
        QSignalSpy activated(&combo, &QComboBox::activated);
        QSignalSpy changed(&combo, &QComboBox::currentIndexChanged);
        EXPECT_EQ(dialog.SelectComboItemByData(&combo, c.data, c.notify), c.selectedAfter);
        EXPECT_EQ(activated.count(), 0);  // posted, not sent
        QCoreApplication::processEvents();
        EXPECT_EQ(combo.currentIndex(), c.selectedAfter);
        EXPECT_EQ(activated.count(), c.posted);
        // Stays at zero even where the index moved: a listener on currentIndexChanged hears
        // nothing, and owners learn of the change only through the posted activated signal.
        EXPECT_EQ(changed.count(), 0);
    }
    CountingDialog dialog;
    QComboBox empty(&dialog);
    // With no items there is nothing to select, and the result is still 0, so a caller can't take
    // 0 as proof that an item exists.
    EXPECT_EQ(dialog.SelectComboItemByData(&empty, 1, true), 0);
}

TEST(DialogBase, KeyedComboItemsShowTheKeyWhenItHasNoText)
{
    QComboBox combo;
    AddKeyedComboItems(&combo, {{"Word.Yes", 1}, {"No.TextForThis", 0}});
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), "Yes");
    EXPECT_EQ(combo.itemData(0).toLongLong(), 1);
    // The key itself is shown, so a missing text does not leave a blank entry.
    EXPECT_EQ(combo.itemText(1), "No.TextForThis");
}

TEST(DialogBase, FitWindowToTextSizesToTheLines)
{
    QLabel label;
    const QFontMetrics metrics(label.font());
    label.setText("short");
    FitWindowToText(&label);
    EXPECT_EQ(label.height(), metrics.size(Qt::TextSingleLine, "DUMMY").height());
    EXPECT_EQ(label.width(), metrics.horizontalAdvance("short"));

    label.setText("one\na much longer middle line\nend");
    FitWindowToText(&label);
    // The height follows the number of lines and the width follows the widest one, here the middle
    // line.
    EXPECT_EQ(label.height(), 3 * metrics.height());
    EXPECT_EQ(label.width(), metrics.horizontalAdvance("a much longer middle line"));

    label.setText("");
    FitWindowToText(&label);
    // An empty text still leaves a width of one pixel, not zero.
    EXPECT_EQ(label.width(), 1);
}

TEST(DialogBase, SpinSetupsMakeTheEditNumericWithTheirLimits)
{
    CountingDialog dialog;
    auto* spin = new CSpinButtonCtrl(&dialog);
    SetControlId(spin, 1100);
    CEditEx edit(&dialog);

    EXPECT_EQ(&dialog.SetupIntegerSpin(edit, 1100, -5, 5), &edit);
    EXPECT_EQ(edit.numeric, 1);
    // A negative lower limit has to allow a sign; the decimal setup below starts at 0.5 and so is
    // unsigned.
    EXPECT_EQ(edit.unsignedOnly, 0);
    EXPECT_EQ(edit.minimum, -5.0f);
    EXPECT_EQ(edit.maximum, 5.0f);
    EXPECT_EQ(spin->Lower(), -5);
    EXPECT_EQ(spin->Upper(), 5);
    edit.SetValue(4, 0);
    spin->Step(1);
    // From 4 the first step reaches 5, and the second stays there because 5 is the upper limit.
    spin->Step(1);
    EXPECT_EQ(edit.text(), "5");

    CEditEx decimal(&dialog);
    // The same spin button is now tied to another edit. Its own limits are whole numbers, so 0.5
    // to 2.5 becomes 0 to 3, a range that encloses the real one.
    SetupDecimalSpin(dialog, 0.5, decimal, 1100, 2.5);
    EXPECT_EQ(decimal.integerOnly, 0);
    EXPECT_EQ(decimal.decimals, 1);
    EXPECT_EQ(decimal.unsignedOnly, 1);
    EXPECT_EQ(spin->Lower(), 0);
    EXPECT_EQ(spin->Upper(), 3);
    decimal.SetValue(1.0f, 0);
    spin->Step(-1);
    // With one decimal a step is 0.1, so 1.0 goes down to 0.9.
    EXPECT_EQ(decimal.text(), "0.9");

    CEditEx crossed(&dialog);
    dialog.SetupIntegerSpin(crossed, 1100, 9, 3);  // crossed limits stay as they were
    // The lowest 32-bit integer, which the edit had as its minimum before the call; 9 was not
    // stored.
    EXPECT_EQ(crossed.minimum, -2147483648.0f);
}
