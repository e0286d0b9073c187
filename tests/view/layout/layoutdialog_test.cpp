// The wall layout window driven as a user would, against a simulated wall of six LAN displays on
// loopback (block 127.0.91.x): the tiles sit where the displays' records say, a drag swaps two
// tiles, Apply sends each display its record, a reopened window reads the same layout back at
// the remembered rectangle, and a screenshot of the window is taken for a person to look at.

#include "tests/view/common/userinput.h"
#include "tests/view/layout/layouttestsupport.h"
#include "tests/view/simwallwindowtest.h"
#include "view/mainwindow/childview.h"
#include "view/layout/layoutdialog.h"
#include "view/layout/layoutitem.h"
#include "view/layout/layoutpanel.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/mainwindow/mainframe.h"
#include "view/layout/multiinputpanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cstdio>

namespace {

std::string ExpansionRecord(int enable, int h, int v, int position)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d%02d%02d000000%03d", enable, h, v, position);
    return text;
}

class LayoutDialogTest : public SimWallWindowTest {
protected:
    // A wall of count displays whose expansion records give each its position in an h x v layout.
    void Start(int modelType, int count, const std::vector<int>& positions, int h, int v)
    {
        SimWallSetup setup;
        setup.prepare = [&](size_t i, CSimDisplay& display) {
            const std::string record = ExpansionRecord(1, h, v, positions[i]);
            display.UpdateState([&](SimDisplayState& s) { s.values["QDC:EXP"] = record; });
        };
        StartWall(modelType, static_cast<size_t>(count), "127.0.91.1", setup);
        ResetLayoutDialogBounds();
    }
    void TearDown() override
    {
        SimWallWindowTest::TearDown();
        ResetLayoutDialogBounds();
        ReleaseDisplayCommands();
    }

    // Opens the window with the Tiling button and waits for the first read.
    CLayoutDialog* Open(CMainFrame& frame)
    {
        CMainControlPanel* main = frame.View()->MainControlPanel();
        EXPECT_TRUE(quilvane::test::UserClick(main->GetDlgItemAs<QPushButton>(CMainControlPanel::kTilingId)));
        CLayoutDialog* dialog = nullptr;
        const bool ready = ProcessEventsUntil([&] {
            dialog = nullptr;
            for (CLayoutDialog* candidate : main->findChildren<CLayoutDialog*>()) {
                if (candidate->isVisible()) {
                    dialog = candidate;
                }
            }
            if (dialog == nullptr) {
                return false;
            }
            const auto& items = dialog->LayoutPanel()->Items();
            return !items.empty() && std::all_of(items.begin(), items.end(),
                                                 [](CLayoutItem* item) { return item->Position() > 0; });
        });
        if (dialog) {
            dialog->SetMessageBox(m_boxes.Box());
        }
        return ready ? dialog : nullptr;
    }

    static std::vector<int> Positions(CLayoutDialog* dialog)
    {
        std::vector<int> positions;
        for (const CLayoutItem* item : dialog->LayoutPanel()->Items()) {
            positions.push_back(item->Position());
        }
        return positions;
    }

    ScriptedBoxes m_boxes;
};

}  // namespace

TEST_F(LayoutDialogTest, ReadsTheWallDragsAppliesAndReopensWhereItWas)
{
    Start(5, 6, {4, 5, 6, 1, 2, 3}, 3, 2);
    RecordingCommands commands;
    CMainFrame frame(commands);
    frame.show();
    ASSERT_TRUE(quilvane::test::UserClick(frame.View()->MainControlPanel()->GetDlgItem(CMainControlPanel::kAllOnId)));
    CLayoutDialog* dialog = Open(frame);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(LayoutDialogOpen.load(), 1);
    EXPECT_EQ(dialog->size(), QSize(768, 640));
    CLayoutPanel* panel = dialog->LayoutPanel();
    EXPECT_EQ(Positions(dialog), (std::vector<int>{4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(panel->GetDlgItemAs<QComboBox>(CLayoutPanel::kHComboId)->currentText(), "3");
    EXPECT_EQ(panel->GetDlgItemAs<QComboBox>(CLayoutPanel::kVComboId)->currentText(), "2");
    CLayoutItem* first = panel->Items()[0];
    EXPECT_EQ(first->GetDlgItemAs<QLabel>(CLayoutItem::kLabelId)->text(), "IP=001");
    EXPECT_EQ(first->toolTip(), "127.0.91.1");
    SettleEvents();
    const QImage screenshot = dialog->grab().toImage();
    EXPECT_TRUE(screenshot.save(ScreenshotPath("layout-dialog-wall.png")));

    // Unticking the current display's tile ticks it again.
    auto* check = first->GetDlgItemAs<QCheckBox>(CLayoutItem::kCheckId);
    ASSERT_EQ(GetDisplayDeviceManager().GetCurrentDevice(), first->Device());
    ASSERT_TRUE(quilvane::test::UserClick(check));
    EXPECT_TRUE(check->isChecked());

    // 4 px is a click, 5 px a drag; dropped on the tile at position 6 the two swap.
    CLayoutItem* second = panel->Items()[1];  // position 5
    const QPoint start(10, 10);
    QTest::mousePress(second, Qt::LeftButton, {}, start);
    QTest::mouseMove(second, start + QPoint(4, 4));
    EXPECT_FALSE(second->HasDragWindow());
    QTest::mouseMove(second, start + QPoint(5, 0));
    EXPECT_TRUE(second->HasDragWindow());
    const LayoutRect cell6 = panel->CellOf(6);
    const QPoint target = second->mapFrom(panel, QPoint(cell6.x + cell6.width / 2, cell6.y + cell6.height / 2));
    QTest::mouseMove(second, target);
    QTest::mouseRelease(second, Qt::LeftButton, {}, target);
    EXPECT_FALSE(second->HasDragWindow());
    SettleEvents();
    EXPECT_EQ(Positions(dialog), (std::vector<int>{4, 6, 5, 1, 2, 3}));
    // The dragged tile's display became the current one.
    EXPECT_TRUE(ProcessEventsUntil([&] { return GetDisplayDeviceManager().GetCurrentDevice() == second->Device(); }));

    // Dropping outside the grid changes nothing.
    QTest::mousePress(second, Qt::LeftButton, {}, start);
    QTest::mouseMove(second, start + QPoint(30, 0));
    const QPoint outside = second->mapFrom(panel, QPoint(2, 2));
    QTest::mouseRelease(second, Qt::LeftButton, {}, outside);
    SettleEvents();
    EXPECT_EQ(Positions(dialog), (std::vector<int>{4, 6, 5, 1, 2, 3}));

    // Apply: each display gets its record on the wire.
    for (size_t i = 0; i < m_wall->Count(); ++i) {
        m_wall->Display(i).ClearReceived();
    }
    ASSERT_TRUE(quilvane::test::UserClick(dialog->GetDlgItemAs<QPushButton>(CLayoutDialog::kApplyId)));
    const std::vector<int> expected = {4, 6, 5, 1, 2, 3};
    for (size_t i = 0; i < m_wall->Count(); ++i) {
        const std::vector<std::string> frames = FramesWith(m_wall->Display(i), "MDC");
        std::string joined;
        for (const std::string& frame : frames) {
            joined += frame;
        }
        EXPECT_NE(joined.find("EXP" + ExpansionRecord(1, 3, 2, expected[i])), std::string::npos) << joined;
    }
    EXPECT_TRUE(m_boxes.shown.empty());

    // Moved and closed, the window comes back where it was and reads the same layout.
    dialog->setGeometry(40, 50, 700, 600);
    SettleEvents();
    const QRect closedAt = dialog->geometry();
    ASSERT_TRUE(quilvane::test::UserClick(dialog->GetDlgItemAs<QPushButton>(IDCANCEL)));
    SettleEvents();
    EXPECT_EQ(LayoutDialogOpen.load(), 0);
    EXPECT_EQ(GetUserSettings().layoutWindowBounds.right - GetUserSettings().layoutWindowBounds.left, 700);
    CLayoutDialog* reopened = Open(frame);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->geometry(), closedAt);
    EXPECT_EQ(Positions(reopened), expected);
    ASSERT_TRUE(quilvane::test::UserClick(reopened->GetDlgItemAs<QPushButton>(IDCANCEL)));
    SettleEvents();
    frame.close();
}

TEST_F(LayoutDialogTest, SavedBoundsPortraitGrowthAndTheMultiInputPage)
{
    Start(21, 3, {1, 2, 3}, 3, 1);
    GetUserSettings().layoutWindowBounds = ScreenRect{30, 40, 630, 440};
    RecordingCommands commands;
    CMainFrame frame(commands);
    frame.show();
    ASSERT_TRUE(quilvane::test::UserClick(frame.View()->MainControlPanel()->GetDlgItem(CMainControlPanel::kAllOnId)));
    CLayoutDialog* dialog = Open(frame);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->geometry(), QRect(30, 40, 600, 400));
    // Type 21 has the mode row; Apply of the multi-input page reaches the displays that answer.
    EXPECT_TRUE(dialog->GetDlgItem(CLayoutDialog::kModeId)->isVisible());
    auto* portrait = dialog->LayoutPanel()->GetDlgItemAs<QComboBox>(CLayoutPanel::kOrientationComboId);
    ASSERT_TRUE(quilvane::test::UserChoose(portrait, 1));
    EXPECT_EQ(dialog->size(), QSize(600, 432));

    ASSERT_TRUE(quilvane::test::UserChoose(dialog->ModeCombo(), 1));
    EXPECT_TRUE(dialog->MultiInputPage()->isVisible());
    EXPECT_FALSE(dialog->GetDlgItem(CLayoutDialog::kInitializeId)->isVisible());
    m_wall->Display(1).SetTextHandler("MDC", [](SimDisplayState&, const SimTextRequest&) {
        SimTextResult refused;
        refused.error = "ERR2";
        return refused;
    });
    auto* mode = dialog->MultiInputPage()->GetDlgItemAs<QComboBox>(CMultiInputPanel::kModeId);
    ASSERT_TRUE(quilvane::test::UserChoose(mode, 1));
    ASSERT_TRUE(quilvane::test::UserClick(dialog->GetDlgItemAs<QPushButton>(CLayoutDialog::kApplyId)));
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"Error.FailMultiInputSetup"});
    EXPECT_FALSE(FramesWith(m_wall->Display(0), "MDC").empty());
    EXPECT_FALSE(FramesWith(m_wall->Display(2), "MDC").empty());
    ASSERT_TRUE(quilvane::test::UserClick(dialog->GetDlgItemAs<QPushButton>(IDCANCEL)));
    SettleEvents();
    frame.close();
}

TEST_F(LayoutDialogTest, TypeTwentyFiveHasNoModeRow)
{
    Start(25, 2, {1, 2}, 2, 1);
    RecordingCommands commands;
    CMainFrame frame(commands);
    frame.show();
    CLayoutDialog* dialog = Open(frame);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->GetDlgItem(CLayoutDialog::kModeId)->isVisible());
    EXPECT_EQ(dialog->MultiInputPage(), nullptr);
    ASSERT_TRUE(quilvane::test::UserClick(dialog->GetDlgItemAs<QPushButton>(IDCANCEL)));
    SettleEvents();
    frame.close();
}

TEST_F(LayoutDialogTest, InitializeReportsARefusalClosesAndReopensOnTheNewRecords)
{
    Start(5, 3, {1, 2, 3}, 3, 1);
    m_wall->Display(2).SetTextHandler("MDC", [](SimDisplayState&, const SimTextRequest&) {
        SimTextResult refused;
        refused.error = "ERR2";
        return refused;
    });
    RecordingCommands commands;
    CMainFrame frame(commands);
    frame.show();
    ASSERT_TRUE(quilvane::test::UserClick(frame.View()->MainControlPanel()->GetDlgItem(CMainControlPanel::kAllOnId)));
    CLayoutDialog* dialog = Open(frame);
    ASSERT_NE(dialog, nullptr);
    const QPointer<CLayoutDialog> first(dialog);
    ASSERT_TRUE(quilvane::test::UserClick(dialog->GetDlgItemAs<QPushButton>(CLayoutDialog::kInitializeId)));
    EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Layout.Question_InitTilingInfo", "Error.FailLayoutSetup"}));
    for (size_t i = 0; i < 2; ++i) {
        std::string joined;
        for (const std::string& frame : FramesWith(m_wall->Display(i), "MDC")) {
            joined += frame;
        }
        EXPECT_NE(joined.find("EXP" + ExpansionRecord(0, 2, 1, 1)), std::string::npos) << joined;
    }
    // The window closes and a new one opens on the new records.
    ASSERT_TRUE(ProcessEventsUntil([&] { return first.isNull(); }));
    CLayoutDialog* reopened = nullptr;
    ASSERT_TRUE(ProcessEventsUntil([&] {
        reopened = frame.View()->MainControlPanel()->findChild<CLayoutDialog*>();
        return reopened != nullptr && reopened->isVisible() && !reopened->LayoutPanel()->Items().empty() &&
               reopened->LayoutPanel()->Items().back()->Position() > 0;
    }));
    // Two displays now report 2x1 at position 1, the third its old 3x1: laid out in tile order.
    EXPECT_EQ(Positions(reopened), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(reopened->LayoutPanel()->HCount(), 3);
    reopened->SetMessageBox(m_boxes.Box());
    ASSERT_TRUE(quilvane::test::UserClick(reopened->GetDlgItemAs<QPushButton>(IDCANCEL)));
    SettleEvents();
    frame.close();
}
