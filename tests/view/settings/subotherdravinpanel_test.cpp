// The other-settings page of model types 33 and 34 over a command sink: treble and bass shown
// around the stored middle, the volume's range, the rows the layout leaves out, and the page-data
// queries.

#include "control/binaryframe.h"
#include "tests/view/settings/orvelpagetestsupport.h"
#include "view/common/spinbuttonctrl.h"
#include "view/settings/subcontrolpaneldravin.h"
#include "view/settings/subotherdravinpanel.h"

#include <QComboBox>

namespace {

using Page = CSubOtherDravinPanel;

// Values cached on a display of model type 33 are compared with what the page shows, keeps in its
// edit copy and queues in the command sink. The display has to be filled before the page is made,
// because MakeDravinPage reads it once while building. The last test goes through the whole panel
// instead, to check that the page is registered there.
class SubOtherDravinPanelTest : public OrvelPageTest {
protected:
    COrvelDisplayDevice& AddKnownDisplay()
    {
        COrvelDisplayDevice& display = AddCurrentDisplay(4, 6);
        display.SetVolume(30);
        display.SetTreble(50);
        display.SetBass(58);
        display.SetRemoteControlLock(0);
        display.SetConsoleButtonLock(0);
        return display;
    }

    Page& MakeDravinPage()
    {
        m_page = std::make_unique<Page>(m_commands, 102, nullptr);
        m_page->InitDialog();
        m_page->UpdateFromDevice();
        return *m_page;
    }

    // Declared before m_page, so it is destroyed after it: the page lives its whole life under
    // this model type.
    ScopedAppValue m_dravinModel{ModelType, 33};
    std::unique_ptr<Page> m_page;
};

}  // namespace

TEST_F(SubOtherDravinPanelTest, TrebleAndBassAreShownAroundTheMiddleAndStoredBack)
{
    COrvelDisplayDevice& display = AddKnownDisplay();
    ScopedAppValue autoTransfer{AutoTransfer, 1};
    Page& page = MakeDravinPage();
    EXPECT_EQ(page.Edit(Page::kTrebleId)->text(), "0");
    EXPECT_EQ(page.Edit(Page::kBassId)->text(), "8");

    // Typed values are not snapped; both travel, each stored plus 50.
    TypeAndLeave(page.Edit(Page::kTrebleId), "-8");
    EXPECT_EQ(page.Edit(Page::kTrebleId)->text(), "-8");
    EXPECT_EQ(page.EditCopy().GetTreble(), 42);
    EXPECT_EQ(page.EditCopy().GetBass(), 58);
    // Only treble was typed, yet bass goes out too: one command carries the pair, treble first (-8
    // + 50 = 42), and bass 58 is the display's own value.
    EXPECT_EQ(QueuedData(m_sink, kBinarySetAudioParameters), (std::vector<int>{42, 58}));

    // With one of them unknown, a change stores nothing and sends nothing.
    page.ClearEditData();
    m_sink.batches.clear();
    // Clearing everything and setting treble alone leaves bass unknown. The edit copy was emptied
    // first, so the earlier 42 cannot pass for a new edit.
    display.ClearOtherSettings();
    display.SetTreble(50);
    page.UpdateFromDevice();
    ASSERT_FALSE(page.Edit(Page::kBassId)->isEnabled());
    TypeAndLeave(page.Edit(Page::kTrebleId), "3");
    EXPECT_FALSE(page.HasEditData());
    EXPECT_TRUE(m_sink.batches.empty());
}

TEST_F(SubOtherDravinPanelTest, TheLayoutOffersItsOwnRangesAndRows)
{
    AddKnownDisplay();
    Page& page = MakeDravinPage();
    EXPECT_EQ(page.GetPageCode(), 102);
    EXPECT_EQ(page.TemplateId(), 405);
    auto* volumeSpin = page.ControlAs<CSpinButtonCtrl>(Page::kVolumeSpinId);
    EXPECT_EQ(volumeSpin->Lower(), 0);
    EXPECT_EQ(volumeSpin->Upper(), 60);
    TypeAndLeave(page.Edit(Page::kVolumeId), "75");
    // The typed 75 lies above the upper bound and is cut to 60 before it is stored.
    EXPECT_EQ(page.EditCopy().GetVolume(), 60);
    auto* trebleSpin = page.ControlAs<CSpinButtonCtrl>(Page::kTrebleSpinId);
    EXPECT_EQ(trebleSpin->Lower(), -8);
    EXPECT_EQ(trebleSpin->Upper(), 8);
    for (int id : {Page::kAutoSetupId, Page::kHPositionId, Page::kVPositionId, Page::kInitialInputId, Page::kWarningId}) {
        EXPECT_TRUE(page.Control(id)->isHidden()) << id;
    }
    auto* formats = page.ControlAs<QComboBox>(Page::kZoomModeId);
    std::vector<int> codes;
    for (int i = 0; i < formats->count(); ++i) {
        codes.push_back(formats->itemData(i).toInt());
    }
    // The comparison covers the order of the rows as well as the codes, and code 5 is not offered.
    EXPECT_EQ(codes, (std::vector<int>{9, 8, 7, 6, 4}));
}

TEST_F(SubOtherDravinPanelTest, TheDravinPanelShowsThisPage)
{
    AddKnownDisplay();
    CSubControlPanelDravin panel(m_commands, nullptr);
    // The cast gives null both for a missing page and for a page of another class, so one check
    // covers the two.
    EXPECT_NE(dynamic_cast<Page*>(panel.FindPage(102)), nullptr);
    // Without its values the page asks for them.
    GetDisplayDeviceManager().GetCurrentDevice()->ClearOtherSettings();
    EXPECT_TRUE(dynamic_cast<Page*>(panel.FindPage(102))->IsPageDataIncomplete());
}
