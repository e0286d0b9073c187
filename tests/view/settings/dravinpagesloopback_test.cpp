// The Dravin settings pages (model type 33) inside the real main window against a simulated
// display on an RS-232C chain behind a pseudo-terminal (COM 9): both tabs read the display's
// values, fill and enable as a person opens them, and do so again after Reload.

#include "model/cachemanager.h"
#include "model/command/displaycommandmanager.h"
#include "sim/simdisplaywall.h"
#include "tests/view/common/userinput.h"
#include "tests/view/mainwindow/mainwindowtestsupport.h"
#include "tests/view/pollingclock.h"
#include "tests/view/simwallsupport.h"
#include "view/mainwindow/childview.h"
#include "view/common/editex.h"
#include "view/common/tabctrlex.h"
#include "view/mainwindow/mainframe.h"
#include "view/settings/subcontrolpanelbase.h"
#include "view/settings/subotherdravinpanel.h"
#include "view/settings/subpictureadjustmentdravinpanel.h"

#include <cstdlib>

using quilvane::test::UserClick;

namespace {

class DravinPagesLoopbackTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartSerialSimDisplay(m_wall, 33, 9));
    }
    void TearDown() override
    {
        ClearDevices();
        m_wall->Stop();
        unsetenv("QUILVANE_COM9");
        MainWindowTest::TearDown();
    }

    // The tab of the page clicked as a person would.
    static ::testing::AssertionResult ClickTab(CSubControlPanelBase& sub, int index)
    {
        CTabCtrlEx* tabs = sub.Tabs();
        return UserClick(tabs, tabs->tabRect(index).center());
    }
    static bool Filled(CEditEx* edit) { return edit->isEnabled() && !edit->text().isEmpty(); }

    ScopedAppValue m_dravinModel{ModelType, 33};
    PollingClock m_clock;
    ScopedClock m_scopedClock{m_clock};
    std::unique_ptr<CSimDisplayWall> m_wall;
};

}  // namespace

TEST_F(DravinPagesLoopbackTest, BothTabsFillAndEnableAlsoAfterReload)
{
    RecordingCommands commands;
    CMainFrame frame(commands);
    frame.show();
    CSubControlPanelBase& sub = *frame.View()->SubControlPanel();
    auto* picture = dynamic_cast<CSubPictureAdjustmentDravinPanel*>(sub.FindPage(100));
    auto* other = dynamic_cast<CSubOtherDravinPanel*>(sub.FindPage(102));
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(other, nullptr);
    CEditEx* backlight = picture->Edit(CSubPictureAdjustmentDravinPanel::kBacklightId);
    CEditEx* volume = other->Edit(CSubOtherDravinPanel::kVolumeId);

    // The picture tab shows at start-up.
    ASSERT_TRUE(ProcessEventsUntil([&] { return picture->isVisible() && Filled(backlight); }))
        << backlight->text().toStdString();

    ASSERT_TRUE(ClickTab(sub, 1));
    ASSERT_TRUE(ProcessEventsUntil([&] { return other->isVisible() && Filled(volume); })) << volume->text().toStdString();

    // Reload forgets every value and reads the shown page's again.
    m_wall->Display(0).ClearReceived();
    ASSERT_TRUE(UserClick(frame.ToolBarButton(32781)));
    SettleEvents();
    EXPECT_FALSE(m_wall->Display(0).Received().empty());
    ASSERT_TRUE(ProcessEventsUntil([&] { return Filled(volume); })) << volume->text().toStdString();
    ASSERT_TRUE(ClickTab(sub, 0));
    ASSERT_TRUE(ProcessEventsUntil([&] { return picture->isVisible() && Filled(backlight); }))
        << backlight->text().toStdString();
    SettleEvents();
    EXPECT_TRUE(frame.grab().save(ScreenshotPath("dravin-picture-page-rs232c.png")));
    frame.close();
}
