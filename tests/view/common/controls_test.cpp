/*
 * Exercises the custom check list, tab bar, combo box and wizard step label by sending them
 * simulated mouse and keyboard input and checking the state they end in. The check list tests
 * share a fixture whose dialog records each toggle message. Such a message is posted, so a test
 * has to run processEvents() before it looks at the record; an empty record before that call
 * proves nothing about toggling. The other tests build their control on the spot and need no owner
 * dialog.
 */
#include "tests/view/common/qtenvironment.h"
#include "view/common/appmessage.h"
#include "view/common/checklistboxex.h"
#include "view/common/comboex.h"
#include "view/common/dialogbase.h"
#include "view/common/tabctrlex.h"
#include "view/common/wizardsteplabel.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <vector>

namespace {

// Stands in for the dialog that owns the list. It keeps the indexes of the toggle messages in
// order of arrival, duplicates included, so a test can check how often and for which item a toggle
// was reported.
class OwnerDialog : public CDialogBase {
public:
    OwnerDialog() : CDialogBase(0, nullptr) {}
    std::vector<uintptr_t> toggled;

protected:
    bool OnAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override
    {
        // Checked before the message is looked at, so another message with a nonzero lParam that
        // reaches this hook fails the test as well.
        EXPECT_EQ(lParam, 0);
        if (message == WM_DISPLAY_CHECK_TOGGLED) {
            toggled.push_back(wParam);
            return true;
        }
        return false;
    }
};

struct CheckListFixture {
    // The list and its layout are children of owner, which deletes them, so the raw list pointer
    // is valid as long as the fixture lives. Row 0 is made current last: tests click rows 1 and 2,
    // and a current row still at 0 shows that a click did not select.
    CheckListFixture()
    {
        auto* layout = new QVBoxLayout(&owner);
        list = new CCheckListBoxEx(&owner);
        layout->addWidget(list);
        for (const char* name : {"Display 1", "Display 2", "Display 3"}) {
            list->AddString(name);
        }
        list->SetOwner(&owner);
        owner.resize(300, 200);
        owner.show();
        list->setCurrentRow(0);
    }
    // Gives a point in viewport coordinates, so clicks must go to list->viewport(), not to the
    // list. The row decides y, while x is the distance from the viewport's left edge: the tests
    // use 2 and 5 to hit the box and 40 to miss it.
    QPoint PointIn(int index, int x) const
    {
        const QRect rect = list->visualItemRect(list->item(index));
        return QPoint(x, rect.center().y());
    }
    OwnerDialog owner;
    CCheckListBoxEx* list;
};

}  // namespace

TEST(CheckListBoxEx, AClickInTheBoxTogglesAndReportsTheIndexWithoutSelecting)
{
    CheckListFixture f;
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, Qt::NoModifier, f.PointIn(1, 5));
    EXPECT_EQ(f.list->GetCheck(1), Qt::Checked);
    EXPECT_EQ(f.list->currentRow(), 0);
    EXPECT_TRUE(f.owner.toggled.empty());  // posted, not sent
    QCoreApplication::processEvents();
    EXPECT_EQ(f.owner.toggled, std::vector<uintptr_t>{1});

    // A double click (press, release, press with double click, release) toggles once per press.
    QWidget* viewport = f.list->viewport();
    const QPoint box = f.PointIn(1, 5);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, box);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, box);
    EXPECT_EQ(f.list->GetCheck(1), Qt::Unchecked);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, box);
    // Built by hand and sent right after an ordinary press, to show that the double click event
    // adds no toggle of its own. The item goes from checked to unchecked on the first press and
    // back to checked on the second, which with the earlier click makes three reports for index 1.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, box, viewport->mapToGlobal(box), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &doubleClick);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, box);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.list->GetCheck(1), Qt::Checked);
    EXPECT_EQ(f.owner.toggled, (std::vector<uintptr_t>{1, 1, 1}));
    EXPECT_EQ(f.list->currentRow(), 0);

    // An indeterminate item becomes unchecked.
    f.list->SetCheck(2, Qt::PartiallyChecked);
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, Qt::NoModifier, f.PointIn(2, 2));
    EXPECT_EQ(f.list->GetCheck(2), Qt::Unchecked);
}

TEST(CheckListBoxEx, ClicksBesideTheBoxOrOnDisabledItemsSelectWithoutToggling)
{
    CheckListFixture f;
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, Qt::NoModifier, f.PointIn(2, 40));
    EXPECT_EQ(f.list->currentRow(), 2);
    // The counterpart of a click in the box: the selection moves and the check state does not.
    EXPECT_EQ(f.list->GetCheck(2), Qt::Unchecked);

    f.list->EnableItem(1, false);
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, Qt::NoModifier, f.PointIn(1, 5));
    EXPECT_EQ(f.list->GetCheck(1), Qt::Unchecked);
    // Delivers anything that was posted; without it the empty record below would pass even if a
    // toggle had been reported.
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.owner.toggled.empty());
}

TEST(CheckListBoxEx, SpaceChangesNothing)
{
    CheckListFixture f;
    // Row 0 is current, so it is the item a space key would toggle in a standard checkable list.
    QTest::keyClick(f.list, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.list->GetCheck(0), Qt::Unchecked);
    EXPECT_TRUE(f.owner.toggled.empty());
}

TEST(TabCtrlEx, DisabledTabsRefuseClicksButCodeCanSelectThem)
{
    CTabCtrlEx tabs;
    for (const char* name : {"LAN", "RS-232C", "Offline"}) {
        tabs.addTab(name);
    }
    tabs.resize(400, 30);
    tabs.show();
    // Created after the tabs are added, so the selection of the first tab is not counted.
    QSignalSpy changed(&tabs, &QTabBar::currentChanged);

    tabs.EnableTab(1, false);
    EXPECT_TRUE(tabs.IsTabDisabled(1));
    QTest::mouseClick(&tabs, Qt::LeftButton, Qt::NoModifier, tabs.tabRect(1).center());
    EXPECT_EQ(tabs.currentIndex(), 0);
    EXPECT_EQ(changed.count(), 0);

    tabs.EnableTab(1, true);
    QTest::mouseClick(&tabs, Qt::LeftButton, Qt::NoModifier, tabs.tabRect(1).center());
    EXPECT_EQ(tabs.currentIndex(), 1);

    tabs.EnableTab(2, false);
    // Tab 1 is current before this call and tab 2 is disabled; the selection must still move.
    EXPECT_EQ(tabs.SelectTab(2), 1);
    EXPECT_EQ(tabs.currentIndex(), 2);
    // One signal from the click on the enabled tab 1 and one from SelectTab(2). The refused click
    // added none.
    EXPECT_EQ(changed.count(), 2);  // owners hear a selection from code too

    const QImage drawn = tabs.grab().toImage();  // owner drawing runs with a disabled tab
    EXPECT_FALSE(drawn.isNull());
}

TEST(ComboEx, RunsTheClickCallbackBeforeTheListOpens)
{
    CComboEx combo;
    combo.addItem("old");
    combo.show();
    std::vector<int> calls;
    // The callback replaces the items while the click is being handled, as an owner that fills its
    // list on demand would. The number 17 is handed back to it unchanged as context.
    combo.SetClickCallback([&](int context) {
        calls.push_back(context);
        combo.clear();
        combo.addItem("refilled");
    }, 17);
    QTest::mouseClick(&combo, Qt::LeftButton);
    EXPECT_EQ(calls, std::vector<int>{17});
    EXPECT_EQ(combo.itemText(0), "refilled");
    // Closes the list the left click opened, so that the right click goes to a closed combo box.
    // Only the left button may run the callback, hence still one call.
    combo.hidePopup();
    QTest::mouseClick(&combo, Qt::RightButton);
    EXPECT_EQ(calls.size(), 1u);
}

TEST(WizardStepLabel, RegistersOnceAndDrawsActiveOrGrey)
{
    EXPECT_TRUE(CWizardStepLabel::RegisterWindowClass());
    // Registering again must succeed too.
    EXPECT_TRUE(CWizardStepLabel::RegisterWindowClass());
    QWidget parent;
    QFont parentFont = parent.font();
    // An explicit pixel size makes it possible to tell that the label took over its parent's font.
    parentFont.setPixelSize(15);
    parent.setFont(parentFont);
    CWizardStepLabel label(&parent);
    label.caption = "Step 1";
    label.activeColor = QColor(200, 0, 0);
    label.PreSubclassWindow();
    EXPECT_EQ(label.font().pixelSize(), 15);
    EXPECT_EQ(label.TextColor(), QColor(0xA8, 0xA8, 0xA8));
    label.active = 1;
    EXPECT_EQ(label.TextColor(), QColor(200, 0, 0));
    label.resize(120, 36);
    const QImage image = label.grab().toImage();
    // Compares two pixels in the middle column of the 120 pixel wide label, one inside the bar and
    // one near the top edge; equal colours would mean that no bar was drawn.
    EXPECT_NE(image.pixelColor(60, CWizardStepLabel::kBarTop + 9), image.pixelColor(60, 2));
}
