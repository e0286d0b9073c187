// The display selection page: Next follows the list to adjust and the model's wall size, the
// checks report the first failure in their order, and the white test pattern follows the chosen
// connected displays and goes off when the page is left.

#include "model/adjustmentstore.h"
#include "model/autoadjustment.h"
#include "tests/model/autoadjust/adjustwall.h"
#include "tests/view/autoadjust/autoadjusttestsupport.h"
#include "tests/view/common/userinput.h"
#include "view/autoadjust/autoadjustcommand.h"
#include "view/autoadjust/autoadjustlayoutpanel.h"
#include "view/autoadjust/autoadjustdisplayselectionpanel.h"
#include "view/common/uitext.h"
#include "view/autoadjust/wizarddialog.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace {

struct SelectionHost {
    explicit SelectionHost(CAutoAdjustment& adjustment)
    {
        DressAsTheProgram(wizard);
        page = new CAutoAdjustDisplaySelectionPanel(0, &adjustment, &wizard);
        page->SetNextActive(false);
        page->messageBox = box.Seam();
        page->runResultDialog = [this](QWidget*, CAutoAdjustment*, const std::vector<CDisplayDevice*>& displays) {
            resultFor = displays;
        };
        wizard.AddPage(page);
        wizard.show();
        PumpEvents();
    }
    // Clicks the rows of list until exactly rows are selected (a click toggles its row).
    void Select(QListWidget* list, std::initializer_list<int> rows)
    {
        for (int row = 0; row < list->count(); ++row) {
            const bool wanted = std::find(rows.begin(), rows.end(), row) != rows.end();
            if (list->item(row)->isSelected() != wanted) {
                EXPECT_TRUE(quilvane::test::UserClickRow(list, row)) << row;
            }
        }
    }
    // A click on the page's button id.
    void Click(int id) { EXPECT_TRUE(quilvane::test::UserClick(page->GetDlgItem(id))) << id; }
    // Clicks Next: true when the page let the wizard go on (the page is its only one, so the
    // wizard then closes), false when the page kept it.
    bool ClickNext()
    {
        EXPECT_TRUE(quilvane::test::UserClick(wizard.GetDlgItem(CWizardDialog::kNextId)));
        return !page->isVisible();
    }
    bool NextEnabled() { return wizard.GetDlgItem(CWizardDialog::kNextId)->isEnabled(); }
    CWizardDialog wizard;
    CAutoAdjustDisplaySelectionPanel* page;
    ScriptedBox box;
    std::vector<CDisplayDevice*> resultFor;
};

// Displays in the device manager that are connected to nothing.
struct OfflineWall {
    OfflineWall(int modelType, int count) : model(modelType)
    {
        for (int i = 0; i < count; ++i) {
            CDisplayDeviceManager& manager = GetDisplayDeviceManager();
            CDisplayDevice* device = manager.AppendDevice(manager.CreateDevice(modelType));
            device->SetDisplayId(i + 1);
        }
    }
    ~OfflineWall() { GetDisplayDeviceManager().DeleteAllDevices(); }
    ScopedModelType model;
};

}  // namespace

TEST(AutoAdjustDisplaySelection, NextFollowsTheListAndTheWallSizeOfTheModel)
{
    {
        OfflineWall wall(2, 26);
        CAutoAdjustment adjustment;
        SelectionHost host(adjustment);
        EXPECT_FALSE(host.NextEnabled());
        host.Select(host.page->Connected(), {0});
        EXPECT_TRUE(host.page->GetDlgItem(CAutoAdjustDisplaySelectionPanel::kAddId)->isEnabled());
        host.Click(CAutoAdjustDisplaySelectionPanel::kAddId);
        EXPECT_FALSE(host.NextEnabled());
        // Add stays disabled while every chosen display is already listed.
        EXPECT_FALSE(host.page->GetDlgItem(CAutoAdjustDisplaySelectionPanel::kAddId)->isEnabled());
        host.Select(host.page->Connected(), {1});
        host.Click(CAutoAdjustDisplaySelectionPanel::kAddId);
        EXPECT_TRUE(host.NextEnabled());
        host.Select(host.page->Adjusted(), {1});
        host.Click(CAutoAdjustDisplaySelectionPanel::kDelId);
        EXPECT_FALSE(host.NextEnabled());
        EXPECT_TRUE(SaveScreenshot(host.wizard, "autoadjust-selection.png"));

        host.Click(CAutoAdjustDisplaySelectionPanel::kAddAllId);
        EXPECT_FALSE(host.ClickNext());
        ASSERT_EQ(host.box.asked.size(), 1U);
        EXPECT_NE(host.box.asked[0].find("25"), std::string::npos) << host.box.asked[0];
        EXPECT_TRUE(adjustment.GetSelectedDisplays().empty());
    }
    for (const auto& [count, accepted] : {std::pair{100, true}, std::pair{101, false}}) {
        OfflineWall wall(5, count);
        CAutoAdjustment adjustment;
        SelectionHost host(adjustment);
        host.Click(CAutoAdjustDisplaySelectionPanel::kAddAllId);
        EXPECT_EQ(host.ClickNext(), accepted) << count;
        EXPECT_EQ(adjustment.GetSelectedDisplays().size(), accepted ? size_t(count) : 0U);
    }
}

// The page as the Auto Adjust command builds it, in the wizard at its own size: both lists and
// every button can be seen and reached, and a user's clicks choose displays and get past Next.
TEST(AutoAdjustDisplaySelection, AUserChoosesDisplaysWithClicksAndGoesOnWithNext)
{
    using namespace quilvane::test;
    OfflineWall wall(5, 4);
    CAutoAdjustment adjustment;
    std::unique_ptr<CWizardDialog> wizard = CAutoAdjustCommand::BuildWizard(nullptr, adjustment);
    ScriptedBox box;
    auto* page = static_cast<CAutoAdjustDisplaySelectionPanel*>(wizard->Page(0));
    page->messageBox = box.Seam();
    auto* layout = static_cast<CAutoAdjustLayoutPanel*>(wizard->Page(1));
    layout->messageBox = box.Seam();
    layout->runWaitJob = RunJobDirectly;
    wizard->InitDialog();
    wizard->show();
    PumpEvents();
    EXPECT_TRUE(SaveScreenshot(*wizard, "autoadjust-selection-wizard.png"));

    const QRect pageRect = page->rect();
    for (QWidget* list : {static_cast<QWidget*>(page->Connected()), static_cast<QWidget*>(page->Adjusted())}) {
        EXPECT_TRUE(Reachable(list));
        EXPECT_TRUE(pageRect.contains(list->geometry())) << list->objectName().toStdString();
    }
    // The connected list left of the buttons, the list to adjust right of them.
    auto* addAll = page->GetDlgItemAs<QPushButton>(CAutoAdjustDisplaySelectionPanel::kAddAllId);
    auto* add = page->GetDlgItemAs<QPushButton>(CAutoAdjustDisplaySelectionPanel::kAddId);
    auto* del = page->GetDlgItemAs<QPushButton>(CAutoAdjustDisplaySelectionPanel::kDelId);
    EXPECT_LT(page->Connected()->geometry().right(), addAll->geometry().left());
    EXPECT_LT(addAll->geometry().right(), page->Adjusted()->geometry().left());
    EXPECT_TRUE(Reachable(addAll));
    auto* next = wizard->GetDlgItemAs<QPushButton>(CWizardDialog::kNextId);
    EXPECT_FALSE(next->isEnabled());

    ASSERT_TRUE(UserClickRow(page->Connected(), 0));
    ASSERT_TRUE(UserClickRow(page->Connected(), 2));
    ASSERT_TRUE(UserClick(add));
    EXPECT_EQ(page->Adjusted()->count(), 2);
    ASSERT_TRUE(UserClickRow(page->Adjusted(), 1));
    ASSERT_TRUE(UserClick(del));
    EXPECT_EQ(page->Adjusted()->count(), 1);
    EXPECT_FALSE(next->isEnabled());
    ASSERT_TRUE(UserClick(addAll));
    EXPECT_EQ(page->Adjusted()->count(), 4);
    ASSERT_TRUE(UserClick(next));
    PumpEvents();
    EXPECT_EQ(wizard->CurrentPage(), 1);
    EXPECT_EQ(adjustment.GetSelectedDisplays().size(), 4U);
    EXPECT_TRUE(box.asked.empty()) << box.asked.front();
}

// Each display is listed as the main window's list shows it: ID and name where known, the
// address in brackets after them, and a display known by neither by its address alone.
TEST(AutoAdjustDisplaySelection, DisplaysAreListedAsTheMainWindowListsThem)
{
    AdjustWall wall(5, 3, "127.0.102.120");
    wall.devices[0]->SetDisplayId(7);
    wall.devices[0]->SetDisplayName("North");
    wall.devices[1]->SetDisplayName("South");
    CAutoAdjustment adjustment;
    SelectionHost host(adjustment);
    host.Click(CAutoAdjustDisplaySelectionPanel::kAddAllId);
    // In the lists' own (sorted) order.
    const QString expected = QStringList{" South (127.0.102.121)", "007 North (127.0.102.120)", "127.0.102.122"}.join('|');
    for (QListWidget* list : {host.page->Connected(), host.page->Adjusted()}) {
        QStringList shown;
        for (int row = 0; row < list->count(); ++row) {
            shown << list->item(row)->text();
        }
        EXPECT_EQ(shown.join('|').toStdString(), expected.toStdString());
    }
    EXPECT_TRUE(SaveScreenshot(host.wizard, "autoadjust-selection-names.png"));
}

TEST(AutoAdjustDisplaySelection, DicomIsReportedBeforeAMemoryViewerInput)
{
    OfflineWall wall(8, 3);
    CAutoAdjustment adjustment;
    SelectionHost host(adjustment);
    host.Click(CAutoAdjustDisplaySelectionPanel::kAddAllId);
    const std::vector<CDisplayDevice*> devices = GetDisplayDeviceManager().GetDevices();
    devices[0]->SelectInput(707);
    devices[1]->SelectInput(700);
    devices[1]->SelectPictureMode(305);
    EXPECT_FALSE(host.ClickNext());
    EXPECT_EQ(host.box.asked, std::vector<std::string>{"AutoAdjust.DisplaySelection.ChangeDicom"});
    // The list was handed over all the same.
    EXPECT_EQ(adjustment.GetSelectedDisplays().size(), 3U);

    devices[1]->SelectPictureMode(301);
    EXPECT_FALSE(host.ClickNext());
    EXPECT_EQ(host.box.asked.back(), "AutoAdjust.DisplaySelection.ChangeMemoryViewer");
}

TEST(AutoAdjustDisplaySelection, TestPatternFollowsTheChosenDisplaysAndGoesOffOnLeaving)
{
    AdjustWall wall(5, 3, "127.0.102.20");
    for (CDisplayDevice* device : wall.devices) {
        device->SetInternalPatternFlag(1);
        device->SetPatternType(1);
    }
    CAutoAdjustment adjustment;
    SelectionHost host(adjustment);
    for (CDisplayDevice* device : wall.devices) {
        device->SetInternalPatternFlag(1);
        device->SetPatternType(1);
    }
    wall.TakeAll();
    const auto patternOf = [&](size_t i) { return wall.devices[i]->GetPatternType().value_or(-1); };

    host.Select(host.page->Connected(), {0});
    EXPECT_TRUE(quilvane::test::UserClick(host.page->GetDlgItemAs<QCheckBox>(CAutoAdjustDisplaySelectionPanel::kTestPatternId)));
    EXPECT_EQ(patternOf(0), 2);
    EXPECT_FALSE(wall.Take(0).empty());
    host.Select(host.page->Connected(), {0, 1});
    EXPECT_EQ(patternOf(1), 2);
    EXPECT_TRUE(wall.Take(0).empty());
    host.Select(host.page->Connected(), {1});
    EXPECT_EQ(patternOf(0), 1);
    EXPECT_EQ(patternOf(1), 2);

    host.Click(CAutoAdjustDisplaySelectionPanel::kAddAllId);
    EXPECT_TRUE(host.ClickNext());
    EXPECT_EQ(patternOf(1), 1);
    EXPECT_FALSE(host.page->GetDlgItemAs<QCheckBox>(CAutoAdjustDisplaySelectionPanel::kTestPatternId)->isChecked());
}

TEST(AutoAdjustDisplaySelection, LatestResultWaitsForStoredResults)
{
    OfflineWall wall(5, 2);
    AdjustmentResultStore().clear();
    CAutoAdjustment adjustment;
    {
        SelectionHost host(adjustment);
        EXPECT_FALSE(host.page->GetDlgItem(CAutoAdjustDisplaySelectionPanel::kLatestResultId)->isEnabled());
    }
    // A result stored since: the page offers it when the wizard is opened again.
    CDisplayDevice* device = GetDisplayDeviceManager().GetDevices()[0];
    StoreAdjustmentRecord(device, 400, AdjustmentRecord{}, AdjustmentResultStore());
    SelectionHost host(adjustment);
    QWidget* latest = host.page->GetDlgItem(CAutoAdjustDisplaySelectionPanel::kLatestResultId);
    EXPECT_TRUE(latest->isEnabled());
    host.Click(CAutoAdjustDisplaySelectionPanel::kAddAllId);
    EXPECT_TRUE(quilvane::test::UserClick(static_cast<QPushButton*>(latest)));
    EXPECT_EQ(host.resultFor.size(), 2U);
    AdjustmentResultStore().clear();
}
