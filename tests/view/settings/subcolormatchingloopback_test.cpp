// The colour-matching page inside the real main window against a simulated wall of three LAN
// displays on loopback (block 127.0.101.x), used as a person would: a red test pattern reaches the
// display with AutoTransfer on and locks the other tabs and the File items until Off, and the
// transfer button sends the pattern to every checked display. Screenshots of both layouts are
// saved for a person to look at.

#include "tests/view/settings/settingspageloopbacksupport.h"
#include "view/common/tabctrlex.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/settings/subcolormatchingcorrinpanel.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>

namespace {

using Page = CSubColorMatchingCorrinPanel;

class SubColorMatchingLoopbackTest : public SettingsPageLoopbackTest {
protected:
    // The colour-matching tab shown once the current display's colour-matching values and test
    // pattern are read, then refreshed.
    Page& OpenPage(CMainFrame& frame)
    {
        Page& page = SettingsPageLoopbackTest::OpenPage<Page>(frame, [this](Page&) {
            return !Device(0).IsColorMatchingIncomplete() && Device(0).GetColorMatchingTestPattern().has_value();
        });
        for (int k = 0; k < 10; ++k) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        page.UpdateFromDevice();
        return page;
    }
};

}  // namespace

TEST_F(SubColorMatchingLoopbackTest, ARedPatternReachesTheDisplayAndLocksTabsAndFileItemsUntilOff)
{
    StartWall(8, "127.0.101.1");
    RecordingCommands commands;
    CMainFrame frame(commands);
    Page& page = OpenPage(frame);
    ASSERT_EQ(AutoTransfer.load(), 1);
    CTabCtrlEx* tabs = frame.View()->SubControlPanel()->Tabs();
    page.ControlAs<QCheckBox>(Page::kColorMatchingEnableId)->click();
    auto* pattern = page.ControlAs<QComboBox>(Page::kTestPatternComboId);
    ASSERT_TRUE(pattern->isEnabled());
    ASSERT_TRUE(page.Control(Page::kFunctionComboId)->isEnabled());
    for (int id : CMainControlPanel::kFileCommandIds) {
        ASSERT_TRUE(frame.MenuAction(id) == nullptr || frame.MenuAction(id)->isEnabled()) << id;
    }
    m_wall->Display(0).ClearReceived();

    ChooseItem(pattern, 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !FramesWith(m_wall->Display(0), "CGP").empty(); }));
    EXPECT_NE(FramesWith(m_wall->Display(0), "CGP").front().find("CGP"), std::string::npos);
    EXPECT_TRUE(FramesWith(m_wall->Display(1), "CGP").empty());
    EXPECT_FALSE(page.Control(Page::kFunctionComboId)->isEnabled());
    for (int tab = 0; tab < tabs->count(); ++tab) {
        EXPECT_EQ(tabs->isTabEnabled(tab), tab == 1) << tab;
    }
    int greyed = 0;
    for (int id : CMainControlPanel::kFileCommandIds) {
        if (QAction* action = frame.MenuAction(id)) {
            EXPECT_FALSE(action->isEnabled()) << id;
            ++greyed;
        }
    }
    EXPECT_GT(greyed, 0);
    EXPECT_TRUE(frame.View()->MainControlPanel()->IsColorMatchingOn());

    ChooseItem(pattern, 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return FramesWith(m_wall->Display(0), "CGP").size() >= 2; }));
    EXPECT_TRUE(page.Control(Page::kFunctionComboId)->isEnabled());
    for (int tab = 0; tab < tabs->count(); ++tab) {
        EXPECT_TRUE(tabs->isTabEnabled(tab)) << tab;
    }
    for (int id : CMainControlPanel::kFileCommandIds) {
        if (QAction* action = frame.MenuAction(id)) {
            EXPECT_TRUE(action->isEnabled()) << id;
        }
    }
    EXPECT_FALSE(frame.View()->MainControlPanel()->IsColorMatchingOn());
    frame.close();
}

TEST_F(SubColorMatchingLoopbackTest, TheTransferSendsThePatternToEveryCheckedDisplay)
{
    StartWall(8, "127.0.101.11");
    RecordingCommands commands;
    CMainFrame frame(commands);
    Page& page = OpenPage(frame);
    frame.View()->MainControlPanel()->GetDlgItemAs<QCheckBox>(CMainControlPanel::kAutoTransferId)->click();
    ASSERT_EQ(AutoTransfer.load(), 0);
    page.ControlAs<QCheckBox>(Page::kColorMatchingEnableId)->click();
    ChooseItem(page.ControlAs<QComboBox>(Page::kTestPatternComboId), 3);
    ASSERT_EQ(page.EditCopy().GetColorMatchingTestPattern(), 3);
    Device(0).SetSelected(true);
    Device(1).SetSelected(false);
    Device(2).SetSelected(true);
    for (size_t i = 0; i < 3; ++i) {
        m_wall->Display(i).ClearReceived();
    }
    page.ControlAs<QPushButton>(Page::kTransferId)->click();
    for (size_t i : {0U, 2U}) {
        const std::vector<std::string> frames = FramesWith(m_wall->Display(i), "CGP");
        ASSERT_EQ(frames.size(), 1U) << i;
        EXPECT_NE(frames[0].find("B1"), std::string::npos) << frames[0];
        EXPECT_EQ(Device(static_cast<int>(i)).GetColorMatchingTestPattern(), 3);
    }
    EXPECT_TRUE(FramesWith(m_wall->Display(1), "CGP").empty());
    EXPECT_FALSE(page.EditCopy().GetColorMatchingTestPattern().has_value());
    // Back to Off for the next window.
    ChooseItem(page.ControlAs<QComboBox>(Page::kTestPatternComboId), 0);
    page.ControlAs<QPushButton>(Page::kTransferId)->click();
    frame.close();
}

TEST_F(SubColorMatchingLoopbackTest, ScreenshotsOfTheStandardAndTwelveSegmentLayouts)
{
    const struct {
        int model;
        const char* address;
        const char* file;
    } cases[] = {{8, "127.0.101.21", "colormatching-page-model8.png"},
                 {20, "127.0.101.31", "colormatching-page-model20.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        StartWall(c.model, c.address);
        {
            RecordingCommands commands;
            CMainFrame frame(commands);
            frame.resize(1280, 900);
            Page& page = OpenPage(frame);
            // The function On (twelve segments where there are twelve), so that the grids open.
            ChooseItem(page.ControlAs<QComboBox>(Page::kFunctionComboId), page.IsTwelveSegmentLayout() ? 2 : 1);
            if (!page.IsTwelveSegmentLayout()) {
                // The simulated display answers 2048 for every component; a real one starts neutral.
                for (int colour = 0; colour < 6; ++colour) {
                    Device(0).SetColorMatchingValue(colour, 3, 0);
                }
                page.ControlAs<QCheckBox>(Page::kColorMatchingEnableId)->click();
            }
            SettleEvents();
            EXPECT_TRUE(page.Control(Page::kHsvEditIds[0][0])->isEnabled());
            EXPECT_TRUE(page.Control(Page::kColorMatchingEditIds[0][0])->isEnabled());
            SaveScreenshot(page, QString::fromLatin1(c.file));
            frame.close();
        }
        StopWall();
    }
}
