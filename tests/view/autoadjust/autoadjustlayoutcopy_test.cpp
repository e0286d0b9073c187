// The layout and copy-setting pages: Next waits for enabled tiling records and asks before a
// changed layout is left unapplied, the backlight start value and the target go to the
// adjustment, a 3000K reference is refused on the first generation, and the copy page shows the
// model's inputs and stores the chosen ones.

#include "model/autoadjustment.h"
#include "tests/model/autoadjust/adjustwall.h"
#include "tests/view/common/userinput.h"
#include "tests/view/autoadjust/autoadjusttestsupport.h"
#include "tests/view/simwallsupport.h"
#include "view/autoadjust/autoadjustcopysettingpanel.h"
#include "view/autoadjust/autoadjustlayoutpanel.h"
#include "view/common/editex.h"
#include "view/layout/layoutitem.h"
#include "view/layout/layoutpanel.h"
#include "view/autoadjust/wizarddialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <string>
#include <utility>

namespace {

// The layout page in a wizard dressed as the program's, with a page after it: Next leaves the page
// with its consent and Back enters it again, reading the layout from the displays anew.
struct LayoutHost {
    LayoutHost(AdjustWall& wall, CAutoAdjustment& adjustment)
    {
        adjustment.SetSelectedDisplays(wall.devices);
        DressAsTheProgram(wizard);
        page = new CAutoAdjustLayoutPanel(0, &adjustment, &wizard);
        page->SetNextActive(false);
        page->runWaitJob = RunJobDirectly;
        page->messageBox = box.Seam();
        wizard.AddPage(page);
        wizard.AddPage(new StandInPage(&wizard));
        wizard.show();
        PumpEvents();
    }
    bool NextEnabled() { return wizard.GetDlgItem(CWizardDialog::kNextId)->isEnabled(); }
    // A click on the page's control id.
    void Click(int id) { EXPECT_TRUE(quilvane::test::UserClick(page->GetDlgItem(id))) << id; }
    // A click on one of the wizard's buttons.
    void Press(int id)
    {
        EXPECT_TRUE(quilvane::test::UserClick(wizard.GetDlgItem(id))) << id;
        PumpEvents();
    }
    // Drags the tile of display `from` with the mouse and drops it on cell `position`.
    void DragTile(size_t from, int position)
    {
        CLayoutPanel& layout = page->Layout();
        CLayoutItem* tile = layout.Items().at(from);
        ASSERT_TRUE(quilvane::test::Reachable(tile));
        const QPoint start(10, 10);
        const LayoutRect cell = layout.CellOf(position);
        const QPoint target = tile->mapFrom(&layout, QPoint(cell.x + cell.width / 2, cell.y + cell.height / 2));
        QTest::mousePress(tile, Qt::LeftButton, {}, start);
        QTest::mouseMove(tile, start + QPoint(30, 0));
        QTest::mouseMove(tile, target);
        QTest::mouseRelease(tile, Qt::LeftButton, {}, target);
        PumpEvents();
    }
    CWizardDialog wizard;
    CAutoAdjustLayoutPanel* page;
    ScriptedBox box;
};

// What the display's multi-display setup holds, asked over its own protocol: on and its cell.
std::pair<bool, int> TilingOnTheDisplay(AdjustWall& wall, size_t index)
{
    const std::string setup = AskText(wall.Display(index), "QDC:EXP");
    if (setup.size() < 3) {
        ADD_FAILURE() << "multi-display setup answer: " << setup;
        return {};
    }
    return {setup.front() == '1', std::stoi(setup.substr(setup.size() - 2))};
}

}  // namespace

TEST(AutoAdjustLayoutPage, NextWaitsForTilingAndAChangedLayoutAsksBeforeNext)
{
    AdjustWall wall(5, 2, "127.0.102.30");
    wall.StartTraceLog();
    // The displays come with their multi-display setup off: the page reads that from them and
    // keeps Next closed until the layout is applied.
    for (size_t i = 0; i < wall.devices.size(); ++i) {
        ASSERT_EQ(TilingOnTheDisplay(wall, i), std::pair(false, 1)) << i;
    }
    CAutoAdjustment adjustment;
    LayoutHost host(wall, adjustment);
    EXPECT_EQ(host.wizard.CurrentPage(), 0);
    host.Click(CAutoAdjustLayoutPanel::kAutoId);
    EXPECT_FALSE(host.NextEnabled());
    host.Click(CAutoAdjustLayoutPanel::kApplyId);
    EXPECT_TRUE(host.NextEnabled());
    EXPECT_TRUE(SaveScreenshot(host.wizard, "autoadjust-layout.png"));

    // The first tile dragged onto the second cell: Next asks, and No keeps the page.
    host.DragTile(0, 2);
    host.box.answers = {IDNO};
    host.Press(CWizardDialog::kNextId);
    EXPECT_EQ(host.wizard.CurrentPage(), 0);
    EXPECT_EQ(host.box.asked, std::vector<std::string>{"AutoAdjust.Layout.DirtyMessage"});

    // Yes applies the moved layout to the adjustment's records; the automatic backlight 55 is
    // stored and logged for every display.
    host.box.answers = {IDYES};
    EXPECT_TRUE(quilvane::test::UserType(&host.page->Luminance(), QStringLiteral("55")));
    host.Press(CWizardDialog::kNextId);
    EXPECT_EQ(host.wizard.CurrentPage(), 1);
    EXPECT_EQ(wall.devices[0]->GetTilingInfo().value_or(tagTilingInfo{}).position, 2);
    EXPECT_EQ(wall.devices[1]->GetTilingInfo().value_or(tagTilingInfo{}).position, 1);
    EXPECT_EQ(adjustment.GetBacklightStartValue(), 55);
    EXPECT_EQ(adjustment.GetTargetDisplay(), nullptr);
    const std::string log = wall.TraceLog();
    size_t lines = 0;
    for (size_t at = log.find("Backlight will start at 55"); at != std::string::npos;
         at = log.find("Backlight will start at 55", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 2U);
    // The wizard's layout is the adjustment's record only: the wall itself was not changed.
    for (size_t i = 0; i < wall.devices.size(); ++i) {
        EXPECT_EQ(TilingOnTheDisplay(wall, i), std::pair(false, 1)) << i;
    }

    // Back reads the layout from the displays again, so Next waits for Apply once more; with
    // nothing changed after it, Next asks nothing.
    host.box.asked.clear();
    host.Press(CWizardDialog::kBackId);
    ASSERT_EQ(host.wizard.CurrentPage(), 0);
    EXPECT_FALSE(host.NextEnabled());
    host.Click(CAutoAdjustLayoutPanel::kApplyId);
    host.Press(CWizardDialog::kNextId);
    EXPECT_TRUE(host.box.asked.empty());
    EXPECT_EQ(host.wizard.CurrentPage(), 1);

    // Manual: 100 and the reference display of the combo.
    host.Press(CWizardDialog::kBackId);
    host.Click(CAutoAdjustLayoutPanel::kApplyId);
    EXPECT_TRUE(quilvane::test::UserClick(host.page->GetDlgItemAs<QRadioButton>(CAutoAdjustLayoutPanel::kManualId)));
    EXPECT_TRUE(quilvane::test::UserChoose(host.page->TargetCombo(), 1));
    host.Press(CWizardDialog::kNextId);
    EXPECT_EQ(host.wizard.CurrentPage(), 1);
    EXPECT_EQ(adjustment.GetBacklightStartValue(), 100);
    EXPECT_EQ(adjustment.GetTargetDisplay(), wall.devices[1]);

    // Coming back keeps the reference display.
    host.Press(CWizardDialog::kBackId);
    EXPECT_EQ(host.page->TargetCombo()->currentIndex(), 1);
}

TEST(AutoAdjustLayoutPage, A3000KReferenceKeepsNextDisabledOnTheFirstGeneration)
{
    AdjustWall wall(2, 2, "127.0.102.36");
    CAutoAdjustment adjustment;
    LayoutHost host(wall, adjustment);
    host.Click(CAutoAdjustLayoutPanel::kApplyId);
    for (size_t i = 0; i < 2; ++i) {
        wall.devices[i]->SelectInput(3);
        wall.devices[i]->SelectPictureMode(1);
        wall.devices[i]->SetColorTemperature(i == 0 ? 1 : 4);
    }
    ASSERT_EQ(wall.devices[0]->GetColorTemperature(), std::optional<int>(1));
    EXPECT_TRUE(quilvane::test::UserClick(host.page->GetDlgItemAs<QRadioButton>(CAutoAdjustLayoutPanel::kManualId)));
    EXPECT_EQ(host.box.asked, std::vector<std::string>{"AutoAdjust.Layout.WarningColorTemp"});
    EXPECT_FALSE(host.page->TargetAcceptable());
    EXPECT_FALSE(host.NextEnabled());
    EXPECT_TRUE(quilvane::test::UserChoose(host.page->TargetCombo(), 1));
    EXPECT_TRUE(host.NextEnabled());
    EXPECT_TRUE(quilvane::test::UserClick(host.page->GetDlgItemAs<QRadioButton>(CAutoAdjustLayoutPanel::kAutoId)));
    EXPECT_TRUE(host.NextEnabled());
}

TEST(AutoAdjustLayoutPage, TheLitDisplayFollowsTheTileAndIsForgottenWithItsDevice)
{
    AdjustWall wall(5, 2, "127.0.102.40");
    for (CDisplayDevice* device : wall.devices) {
        device->SetInternalPatternFlag(1);
        device->SetPatternType(1);
    }
    ShowLayoutTestPattern(true, wall.devices[0]);
    EXPECT_EQ(LitLayoutDisplay(), wall.devices[0]);
    ShowLayoutTestPattern(true, wall.devices[1]);
    EXPECT_EQ(wall.devices[0]->GetPatternType(), std::optional<int>(1));
    EXPECT_EQ(wall.devices[1]->GetPatternType(), std::optional<int>(2));
    EXPECT_EQ(LitLayoutDisplay(), wall.devices[1]);
    GetDisplayDeviceManager().DeleteDevice(wall.devices[1]);
    wall.devices.pop_back();
    EXPECT_EQ(LitLayoutDisplay(), nullptr);
}

TEST(AutoAdjustCopyPage, BoxesOfTheModelAndTheInputsStored)
{
    {
        AdjustWall wall(2, 1, "127.0.102.45");
        CAutoAdjustment adjustment;
        CWizardDialog wizard;
        DressAsTheProgram(wizard);
        auto* page = new CAutoAdjustCopySettingPanel(0, &adjustment, &wizard);
        wizard.AddPage(page);
        wizard.show();
        PumpEvents();
        EXPECT_EQ(page->InputMap().size(), 5U);
        QCheckBox* dvi = page->Box(CAutoAdjustCopySettingPanel::kDviId);
        EXPECT_TRUE(dvi->isChecked());
        EXPECT_TRUE(quilvane::test::UserClick(dvi));
        EXPECT_TRUE(dvi->isChecked());
        EXPECT_TRUE(wizard.GetDlgItem(CWizardDialog::kNextId)->isEnabled());
        EXPECT_TRUE(SaveScreenshot(wizard, "autoadjust-copy.png"));
    }
    AdjustWall wall(5, 1, "127.0.102.46");
    wall.StartTraceLog();
    CAutoAdjustment adjustment;
    adjustment.SetSelectedDisplays(wall.devices);
    CWizardDialog wizard;
    DressAsTheProgram(wizard);
    auto* page = new CAutoAdjustCopySettingPanel(0, &adjustment, &wizard);
    wizard.AddPage(page);
    wizard.show();
    PumpEvents();
    EXPECT_EQ(page->InputMap().size(), 8U);
    int checked = 0;
    for (int id : CAutoAdjustCopySettingPanel::kBoxIds) {
        checked += page->Box(id)->isChecked() ? 1 : 0;
    }
    EXPECT_EQ(checked, 0);
    EXPECT_TRUE(wizard.GetDlgItem(CWizardDialog::kNextId)->isEnabled());
    EXPECT_TRUE(quilvane::test::UserClick(page->Box(1357)));
    EXPECT_TRUE(quilvane::test::UserClick(page->Box(1353)));
    EXPECT_TRUE(quilvane::test::UserClick(wizard.GetDlgItem(CWizardDialog::kNextId)));
    EXPECT_EQ(adjustment.GetCopyToInputs(), (std::vector<int>{400, 406}));
    EXPECT_NE(wall.TraceLog().find("Set Adjustment data copy setting "), std::string::npos);
}
