// The position group of the second-generation other page in the real main window against a
// simulated display on loopback (block 127.0.213.x): a size the page has disabled does not move
// when its spin arrows are clicked, and nothing reaches the display.

#include "control/binaryframe.h"
#include "model/cachemanager.h"
#include "model/command/displaycommandmanager.h"
#include "sim/simdisplaywall.h"
#include "tests/view/common/userinput.h"
#include "tests/view/simwallwindowtest.h"
#include "view/common/editex.h"
#include "view/common/spinbuttonctrl.h"
#include "view/common/tabctrlex.h"
#include "view/mainwindow/childview.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/mainwindow/mainframe.h"
#include "view/settings/subcontrolpanelbase.h"
#include "view/settings/subotherorvelpanel.h"
#include "view/settings/subotherpellarpanel.h"
#include "view/settings/subpictureadjustmentorvelpanel.h"
#include "view/settings/subpictureadjustmentpellarpanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using quilvane::test::UserClick;

class PositionSpinLoopbackTest : public SimWallWindowTest {
protected:
    // The window shown and the first display's selection run (its information text filled).
    void Open(CMainFrame& frame)
    {
        frame.show();
        frame.activateWindow();
        auto* info = frame.View()->MainControlPanel()->GetDlgItemAs<QPlainTextEdit>(CMainControlPanel::kInfoId);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !info->toPlainText().isEmpty(); }));
        frame.View()->SubControlPanel()->messageBox = m_boxes.Box();
    }

    // Clicks the tab of the first page of type P, as a user does; the page shows once it holds
    // the values of the display.
    template <typename P>
    P& ClickTab(CMainFrame& frame)
    {
        CSubControlPanelBase* sub = frame.View()->SubControlPanel();
        for (size_t i = 0; i < sub->Pages().size(); ++i) {
            if (auto* page = dynamic_cast<P*>(sub->Pages()[i])) {
                CTabCtrlEx* tabs = sub->Tabs();
                EXPECT_TRUE(UserClick(tabs, tabs->tabRect(static_cast<int>(i)).center()));
                EXPECT_TRUE(ProcessEventsUntil([&] { return page->isVisible(); }));
                return *page;
            }
        }
        ADD_FAILURE() << "no such page";
        throw std::runtime_error("no page");
    }

    ScriptedBoxes m_boxes;
};

}  // namespace

TEST_F(PositionSpinLoopbackTest, ADisabledSizeDoesNotMoveWhenItsArrowsAreClicked)
{
    StartWall(5, 1, "127.0.213.11", SimWallSetup{});
    RecordingCommands commands;
    CMainFrame frame(commands);
    ASSERT_NO_FATAL_FAILURE(Open(frame));
    auto& page = ClickTab<CSubOtherPellarPanel>(frame);
    // The user turns the over scan off, which locks both sizes.
    auto* overScan = page.ControlAs<QComboBox>(1027);
    ASSERT_TRUE(ProcessEventsUntil([&] { return overScan->isEnabled(); }));
    ASSERT_TRUE(quilvane::test::UserChoose(overScan, overScan->findData(QVariant::fromValue<qint64>(0))));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !page.Edit(CSubOtherPellarPanel::kHSizeId)->isEnabled(); }));
    SettleEvents();
    m_wall->Display(0).ClearReceived();
    for (int editId : {CSubOtherPellarPanel::kHSizeId, CSubOtherPellarPanel::kVSizeId}) {
        CEditEx* size = page.Edit(editId);
        ASSERT_FALSE(size->isEnabled());
        const QString shown = size->text();
        auto* spin = qobject_cast<CSpinButtonCtrl*>(page.Control(editId == CSubOtherPellarPanel::kHSizeId ? 1151 : 1154));
        ASSERT_NE(spin, nullptr);
        EXPECT_FALSE(spin->isEnabled());
        // A user's clicks on both arrows, where the arrows are.
        for (QToolButton* arrow : spin->findChildren<QToolButton*>()) {
            for (int i = 0; i < 2; ++i) {
                QTest::mouseClick(arrow, Qt::LeftButton, Qt::NoModifier, arrow->rect().center());
            }
        }
        SettleEvents();
        EXPECT_EQ(size->text(), shown) << editId;
    }
    EXPECT_TRUE(FramesWith(m_wall->Display(0), "GE:").empty());
    EXPECT_EQ(AskText(m_wall->Display(0), "QGE:HSZ"), "0000");
    EXPECT_EQ(AskText(m_wall->Display(0), "QGE:VSZ"), "0000");
    frame.close();
}
