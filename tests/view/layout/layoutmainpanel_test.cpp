// The wall layout window and the main panel together, against simulated LAN displays on loopback
// (blocks 127.0.173.x to 127.0.176.x), driven by a user's clicks: the current display belongs to
// the wall even when nothing is ticked, the tiles follow the main panel's ticks, All On and All
// Off, All On waits for its displays in the wait dialog, and colour matching closes the window.

#include "tests/view/common/userinput.h"
#include "tests/view/layout/layouttestsupport.h"
#include "tests/view/settings/settingspageloopbacksupport.h"
#include "view/common/checklistboxex.h"
#include "view/common/waitdialog.h"
#include "view/layout/layoutdialog.h"
#include "view/layout/layoutitem.h"
#include "view/layout/layoutpanel.h"
#include "view/layout/multiinputpanel.h"
#include "view/settings/subcolormatchingcorrinpanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

using namespace quilvane::test;

namespace {

std::string ExpansionRecord(int enable, int h, int v, int position)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d%02d%02d000000%03d", enable, h, v, position);
    return text;
}

// Every expansion frame a display received, joined.
std::string ExpansionFrames(const CSimDisplay& display)
{
    std::string joined;
    for (const std::string& frame : FramesWith(display, "EXP")) {
        joined += frame;
    }
    return joined;
}

class LayoutMainPanelTest : public SettingsPageLoopbackTest {
protected:
    // count displays of modelType reporting an h x 1 wall, display i at position i + 1.
    void Start(int modelType, size_t count, const std::string& firstAddress,
               int replyTimeoutMs = kDisplayReplyTimeoutMs)
    {
        SimWallSetup setup;
        setup.replyTimeoutMs = replyTimeoutMs;
        setup.prepare = [count](size_t i, CSimDisplay& display) {
            const std::string record = ExpansionRecord(1, static_cast<int>(count), 1, static_cast<int>(i) + 1);
            display.UpdateState([&](SimDisplayState& s) { s.values["QDC:EXP"] = record; });
        };
        SimWallWindowTest::StartWall(modelType, count, firstAddress, setup);
        ResetLayoutDialogBounds();
    }
    void TearDown() override
    {
        SettingsPageLoopbackTest::TearDown();
        ResetLayoutDialogBounds();
        ReleaseDisplayCommands();
    }

    // The window up and its first display selected (nothing ticked).
    CMainControlPanel* Show(CMainFrame& frame)
    {
        frame.show();
        EXPECT_TRUE(ProcessEventsUntil([&] { return CountReceived(m_wall->Display(0), "IMS") > 0; }));
        SettleEvents();
        return frame.View()->MainControlPanel();
    }

    QPushButton* Button(CMainControlPanel* main, int id) { return main->GetDlgItemAs<QPushButton>(id); }

    // Tiling pressed; the window once its tiles are placed.
    CLayoutDialog* OpenLayout(CMainControlPanel* main) { return OpenLayoutWindow(main, m_boxes.Box()); }

    static QCheckBox* TileCheck(CLayoutItem* item) { return item->GetDlgItemAs<QCheckBox>(CLayoutItem::kCheckId); }

    static std::vector<bool> TileTicks(CLayoutDialog* dialog)
    {
        std::vector<bool> ticks;
        for (CLayoutItem* item : dialog->LayoutPanel()->Items()) {
            ticks.push_back(TileCheck(item)->isChecked());
        }
        return ticks;
    }

    // A click in the check box of a line of the main panel's list.
    static ::testing::AssertionResult ClickListBox(CMainControlPanel* main, int line)
    {
        CCheckListBoxEx* list = main->DisplayList();
        const QRect row = list->visualItemRect(list->item(line));
        return UserClick(list->viewport(), QPoint(CCheckListBoxEx::kCheckBoxWidth / 2, row.center().y()));
    }

    void CloseLayout(CLayoutDialog* dialog)
    {
        if (dialog != nullptr) {
            EXPECT_TRUE(UserClick(dialog->GetDlgItemAs<QPushButton>(IDCANCEL)));
            SettleEvents();
        }
    }
};

}  // namespace

TEST_F(LayoutMainPanelTest, AWallOfOnlyTheCurrentDisplayIsTickedAppliedAndInitialized)
{
    Start(5, 2, "127.0.173.1");
    RecordingCommands commands;
    CMainFrame frame(commands);
    CMainControlPanel* main = Show(frame);
    ASSERT_EQ(GetDisplayDeviceManager().GetDeviceAt(0)->GetSelectionWord(), CDisplayDevice::kSelectionCurrent);
    CLayoutDialog* dialog = OpenLayout(main);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->LayoutPanel()->Items().size(), 1U);
    EXPECT_EQ(TileTicks(dialog), std::vector<bool>{true});
    SaveScreenshot(*dialog, "layout-dialog-current-only.png");

    for (size_t i = 0; i < m_wall->Count(); ++i) {
        m_wall->Display(i).ClearReceived();
    }
    ASSERT_TRUE(UserClick(dialog->GetDlgItemAs<QPushButton>(CLayoutDialog::kApplyId)));
    EXPECT_NE(ExpansionFrames(m_wall->Display(0)).find("EXP" + ExpansionRecord(1, 2, 1, 1)), std::string::npos)
        << ExpansionFrames(m_wall->Display(0));
    EXPECT_EQ(ExpansionFrames(m_wall->Display(1)), "");
    EXPECT_TRUE(m_boxes.shown.empty());

    // Initialize, answered Yes, resets the current display too.
    m_wall->Display(0).ClearReceived();
    ASSERT_TRUE(UserClick(dialog->GetDlgItemAs<QPushButton>(CLayoutDialog::kInitializeId)));
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"Layout.Question_InitTilingInfo"});
    EXPECT_NE(ExpansionFrames(m_wall->Display(0)).find("EXP" + ExpansionRecord(0, 2, 1, 1)), std::string::npos)
        << ExpansionFrames(m_wall->Display(0));
    EXPECT_EQ(ExpansionFrames(m_wall->Display(1)), "");
    // The window closes and a fresh one opens.
    CLayoutDialog* reopened = nullptr;
    ASSERT_TRUE(ProcessEventsUntil([&] {
        reopened = qobject_cast<CLayoutDialog*>(main->layoutDialog.data());
        return reopened != nullptr && reopened != dialog && reopened->isVisible() &&
               !reopened->LayoutPanel()->Items().empty() && reopened->LayoutPanel()->Items()[0]->isVisible();
    }));
    reopened->SetMessageBox(m_boxes.Box());
    CloseLayout(reopened);
    frame.close();
}

TEST_F(LayoutMainPanelTest, TilesFollowTheMainPanelsTicksAllOnAndAllOff)
{
    Start(5, 3, "127.0.174.1");
    RecordingCommands commands;
    CMainFrame frame(commands);
    CMainControlPanel* main = Show(frame);
    ASSERT_TRUE(UserClick(Button(main, CMainControlPanel::kAllOnId)));
    SettleEvents();
    CLayoutDialog* dialog = OpenLayout(main);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(TileTicks(dialog), (std::vector<bool>{true, true, true}));

    // Unticked in the main panel, the tile unticks; ticked again, it ticks.
    ASSERT_TRUE(ClickListBox(main, 2));
    EXPECT_TRUE(ProcessEventsUntil([&] { return TileTicks(dialog) == std::vector<bool>{true, true, false}; }));
    EXPECT_FALSE(GetDisplayDeviceManager().GetDeviceAt(2)->IsSelected());
    ASSERT_TRUE(ClickListBox(main, 2));
    EXPECT_TRUE(ProcessEventsUntil([&] { return TileTicks(dialog) == std::vector<bool>{true, true, true}; }));

    // All Off leaves only the current display's tile ticked; All On ticks them all again.
    ASSERT_TRUE(UserClick(Button(main, CMainControlPanel::kAllOffId)));
    EXPECT_TRUE(ProcessEventsUntil([&] { return TileTicks(dialog) == std::vector<bool>{true, false, false}; }));
    SaveScreenshot(*dialog, "layout-dialog-after-all-off.png");
    ASSERT_TRUE(UserClick(Button(main, CMainControlPanel::kAllOnId)));
    EXPECT_TRUE(ProcessEventsUntil([&] { return TileTicks(dialog) == std::vector<bool>{true, true, true}; }));

    // The window's own Uncheck All and Check All go through the main panel and come back.
    ASSERT_TRUE(UserClick(dialog->GetDlgItemAs<QPushButton>(CLayoutDialog::kUncheckAllId)));
    EXPECT_TRUE(ProcessEventsUntil([&] { return TileTicks(dialog) == std::vector<bool>{true, false, false}; }));
    EXPECT_EQ(main->DisplayList()->GetCheck(1), Qt::Unchecked);
    ASSERT_TRUE(UserClick(dialog->GetDlgItemAs<QPushButton>(CLayoutDialog::kCheckAllId)));
    EXPECT_TRUE(ProcessEventsUntil([&] { return TileTicks(dialog) == std::vector<bool>{true, true, true}; }));
    EXPECT_EQ(main->DisplayList()->GetCheck(1), Qt::Checked);

    // Selecting another display in the main panel moves the tiles' selection with it.
    ASSERT_TRUE(UserClickRow(main->DisplayList(), 1));
    ASSERT_TRUE(ProcessEventsUntil([&] { return main->CurrentListIndex() == 1; }));
    SettleEvents();
    EXPECT_TRUE(dialog->LayoutPanel()->Items()[1]->IsSelected());
    EXPECT_FALSE(dialog->LayoutPanel()->Items()[0]->IsSelected());
    CloseLayout(dialog);
    frame.close();
}

namespace {

// A display that holds its answer to the OSD question until released (or for 20 s at most).
struct HeldAnswer {
    std::mutex lock;
    std::condition_variable changed;
    bool asked = false;
    bool released = false;

    void Release()
    {
        const std::lock_guard guard(lock);
        released = true;
        changed.notify_all();
    }
};

}  // namespace

TEST_F(LayoutMainPanelTest, AllOnWaitsForADisplayThatDoesNotAnswerInTheWaitDialog)
{
    // The reply time-out outlasts the hold: only the hold ends the display's silence.
    Start(5, 3, "127.0.175.1", 60000);
    auto held = std::make_shared<HeldAnswer>();
    m_wall->Display(2).SetTextHandler("QSP", [held](SimDisplayState&, const SimTextRequest&) {
        std::unique_lock guard(held->lock);
        held->asked = true;
        held->changed.wait_for(guard, std::chrono::seconds(20), [&] { return held->released; });
        SimTextResult refused;
        refused.error = "ERR2";
        return refused;
    });
    RecordingCommands commands;
    CMainFrame frame(commands);
    CMainControlPanel* main = Show(frame);

    // While the display is silent the wait dialog shows and the window keeps serving events.
    bool sawWaitDialog = false;
    int ticksWhileWaiting = 0;
    QTimer observer;
    observer.setInterval(5);
    QObject::connect(&observer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<CWaitDialog*>(widget) != nullptr && widget->isVisible()) {
                sawWaitDialog = true;
            }
        }
        if (sawWaitDialog && ++ticksWhileWaiting >= 3) {
            held->Release();
        }
    });
    observer.start();
    ASSERT_TRUE(UserClick(Button(main, CMainControlPanel::kAllOnId)));
    observer.stop();
    held->Release();
    EXPECT_TRUE(sawWaitDialog);
    EXPECT_GE(ticksWhileWaiting, 3);
    {
        const std::lock_guard guard(held->lock);
        EXPECT_TRUE(held->asked);
    }
    for (int line = 0; line < 3; ++line) {
        EXPECT_EQ(main->DisplayList()->GetCheck(line), Qt::Checked) << line;
        EXPECT_TRUE(GetDisplayDeviceManager().GetDeviceAt(line)->IsSelected()) << line;
    }
    frame.close();
}

TEST_F(LayoutMainPanelTest, ColourMatchingTurnedOnClosesTheLayoutWindow)
{
    Start(8, 2, "127.0.176.1");
    RecordingCommands commands;
    CMainFrame frame(commands);
    using Page = CSubColorMatchingCorrinPanel;
    Page& page = OpenPage<Page>(frame, [](Page&) {
        auto& device = static_cast<CPellarDisplayDevice&>(*GetDisplayDeviceManager().GetDeviceAt(0));
        return !device.IsColorMatchingIncomplete() && device.GetColorMatchingTestPattern().has_value();
    });
    SettleEvents();
    page.UpdateFromDevice();
    CMainControlPanel* main = frame.View()->MainControlPanel();
    CLayoutDialog* dialog = OpenLayout(main);
    ASSERT_NE(dialog, nullptr);
    const QPointer<CLayoutDialog> watched(dialog);

    ASSERT_TRUE(UserClick(page.ControlAs<QCheckBox>(Page::kColorMatchingEnableId)));
    auto* pattern = page.ControlAs<QComboBox>(Page::kTestPatternComboId);
    ASSERT_TRUE(UserChoose(pattern, pattern->findData(QVariant::fromValue<qint64>(1))));
    ASSERT_TRUE(ProcessEventsUntil([&] { return main->IsColorMatchingOn(); }));
    EXPECT_TRUE(ProcessEventsUntil([&] { return !main->IsLayoutOpen(); }));
    EXPECT_TRUE(watched.isNull() || !watched->isVisible());
    EXPECT_EQ(LayoutDialogOpen.load(), 0);
    // Colour matching keeps Tiling locked after the window has gone.
    EXPECT_FALSE(Button(main, CMainControlPanel::kTilingId)->isEnabled());

    ChooseItem(pattern, 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !main->IsColorMatchingOn(); }));
    frame.close();
}

TEST_F(LayoutMainPanelTest, SelectingADisplayReadsItsTilingForTheAspectCombo)
{
    // The first display is tiled, the second is not.
    SimWallSetup setup;
    setup.prepare = [](size_t i, CSimDisplay& display) {
        const std::string record = ExpansionRecord(i == 0 ? 1 : 0, 2, 1, static_cast<int>(i) + 1);
        display.UpdateState([&](SimDisplayState& s) { s.values["QDC:EXP"] = record; });
    };
    SimWallWindowTest::StartWall(5, 2, "127.0.178.1", setup);
    RecordingCommands commands;
    CMainFrame frame(commands);
    CMainControlPanel* main = Show(frame);
    CDisplayDeviceManager& devices = GetDisplayDeviceManager();
    QWidget* aspect = main->GetDlgItem(CMainControlPanel::kAspectId);
    const auto aspectKnown = [&](int index) {
        return static_cast<CPellarDisplayDevice*>(devices.GetDeviceAt(index))->GetAspect().has_value();
    };
    ASSERT_TRUE(ProcessEventsUntil([&] { return aspectKnown(0); }));
    SettleEvents();
    ASSERT_TRUE(devices.GetDeviceAt(0)->GetTilingInfo().has_value());
    EXPECT_EQ(devices.GetDeviceAt(0)->GetTilingInfo()->enable, 1);
    EXPECT_FALSE(aspect->isEnabled());

    ASSERT_TRUE(UserClickRow(main->DisplayList(), 1));
    ASSERT_TRUE(ProcessEventsUntil([&] { return main->CurrentListIndex() == 1 && aspectKnown(1); }));
    SettleEvents();
    ASSERT_TRUE(devices.GetDeviceAt(1)->GetTilingInfo().has_value());
    EXPECT_TRUE(aspect->isEnabled());
    frame.close();
}

TEST_F(LayoutMainPanelTest, TheMultiInputPageFollowsTheDisplaySelectedInTheMainPanel)
{
    // The first display shows four inputs; the second's multi-input settings are not known yet.
    SimWallSetup setup;
    setup.prepare = [](size_t i, CSimDisplay& display) {
        if (i == 0) {
            display.UpdateState([](SimDisplayState& s) {
                s.values["QDC:MSC"] = "14IN";
                s.values["QDC:4IN"] = "1HM1HM2DV1PC1MAN";
            });
        }
    };
    SimWallWindowTest::StartWall(21, 2, "127.0.179.1", setup);
    ResetLayoutDialogBounds();
    RecordingCommands commands;
    CMainFrame frame(commands);
    CMainControlPanel* main = Show(frame);
    ASSERT_TRUE(UserClick(Button(main, CMainControlPanel::kAllOnId)));
    ASSERT_TRUE(UserClick(Button(main, CMainControlPanel::kTilingId)));
    CLayoutDialog* dialog = nullptr;
    ASSERT_TRUE(ProcessEventsUntil([&] {
        dialog = qobject_cast<CLayoutDialog*>(main->layoutDialog.data());
        return dialog != nullptr && dialog->isVisible() && dialog->MultiInputPage()->isVisible();
    }));
    dialog->SetMessageBox(m_boxes.Box());
    auto* mode = dialog->MultiInputPage()->GetDlgItemAs<QComboBox>(CMultiInputPanel::kModeId);
    ASSERT_EQ(mode->currentData().toInt(), 1);  // 4IN

    ASSERT_TRUE(UserClickRow(main->DisplayList(), 1));
    ASSERT_TRUE(ProcessEventsUntil([&] { return main->CurrentListIndex() == 1; }));
    EXPECT_TRUE(ProcessEventsUntil([&] { return mode->currentData().toInt() == 0; }));
    CloseLayout(dialog);
    frame.close();
}
