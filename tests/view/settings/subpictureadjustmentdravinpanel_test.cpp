// The picture page of model types 33 and 34 is the first-generation page with the Dravin steps:
// shown scales, the custom-tint white balance and the backlight, as the Dravin panel builds it.

#include "control/binaryframe.h"
#include "tests/view/settings/orvelpagetestsupport.h"
#include "view/settings/subcontrolpaneldravin.h"
#include "view/settings/subpictureadjustmentdravinpanel.h"

#include <QComboBox>

namespace {

using Page = CSubPictureAdjustmentDravinPanel;

// The tests reach the page through its parent panel, type into its edits and check three places:
// the text shown, the value held in the edit copy and the command queued in the sink. Shown and
// stored numbers differ for some settings: tint is shown as the stored value minus 50 and an
// offset as the stored value minus 128. The model type has to be set before the panel is built, as
// the controls on the page depend on it.
class SubPictureAdjustmentDravinPanelTest : public OrvelPageTest {
protected:
    // A display on HDMI in the personal picture mode with a known custom tint.
    COrvelDisplayDevice& AddKnownDisplay(int tint = 9)
    {
        COrvelDisplayDevice& display = AddCurrentDisplay(4, 6);
        display.SetBrightness(50);
        display.SetContrast(50);
        display.SetSharpness(10);
        display.SetTint(50);
        display.SetColor(50);
        display.SetGamma(10);
        display.SetBackLight(70);
        display.SetColorTemperature(tint);
        display.SetGainR(200);
        display.SetGainG(200);
        display.SetGainB(200);
        // The offsets take the bottom, middle and top of the stored range, so red is shown as -128
        // and blue as 127.
        display.SetOffsetR(0);
        display.SetOffsetG(128);
        display.SetOffsetB(255);
        return display;
    }

    // Each call replaces the former panel, so a page reference from an earlier call must not be
    // used afterwards.
    Page& MakeDravinPage()
    {
        m_dravinPanel = std::make_unique<CSubControlPanelDravin>(m_commands, nullptr);
        m_dravinPanel->messageBox = m_boxes.Box();
        m_dravinPanel->InitDialog();
        auto* page = dynamic_cast<Page*>(m_dravinPanel->FindPage(100));
        EXPECT_NE(page, nullptr);
        page->InitDialog();
        page->UpdateFromDevice();
        return *page;
    }

    // Keeps the panel alive for as long as the test uses the page found in it.
    std::unique_ptr<CSubControlPanelDravin> m_dravinPanel;
};

}  // namespace

TEST_F(SubPictureAdjustmentDravinPanelTest, HueAndOffsetsAreShownOnTheirScalesAndStoredBack)
{
    ScopedAppValue model{ModelType, 34};
    AddKnownDisplay();
    ScopedAppValue autoTransfer{AutoTransfer, 1};
    Page& page = MakeDravinPage();
    EXPECT_EQ(page.TemplateId(), 404);
    EXPECT_EQ(page.Edit(Page::kTintId)->text(), "0");
    EXPECT_EQ(page.Edit(Page::kOffsetRId)->text(), "-128");
    EXPECT_EQ(page.Edit(Page::kOffsetBId)->text(), "127");
    EXPECT_EQ(page.Edit(Page::kBacklightId)->text(), "70");

    // The lowest shown hue, -50, is stored as -50 + 50 = 0; below, an offset of 127 is stored as
    // 127 + 128 = 255.
    TypeAndLeave(page.Edit(Page::kTintId), "-50");
    EXPECT_EQ(page.EditCopy().GetTint(), 0);
    TypeAndLeave(page.Edit(Page::kOffsetRId), "127");
    EXPECT_EQ(page.EditCopy().GetOffsetR(), 255);
    // Green was not typed: the change to red brought the display's own 128 into the edit copy with
    // it.
    EXPECT_EQ(page.EditCopy().GetOffsetG(), 128);
}

TEST_F(SubPictureAdjustmentDravinPanelTest, OnlyTheCustomTintOpensTheWhiteBalance)
{
    ScopedAppValue model{ModelType, 34};
    // Displays and panel are made anew for each tint, so no enabled state carries over from the
    // pass before.
    for (int tint : {10, 11, 12, 9}) {
        GetDisplayDeviceManager().DeleteAllDevices();
        AddKnownDisplay(tint);
        Page& page = MakeDravinPage();
        const bool custom = tint == 9;
        for (int id : {Page::kGainRId, Page::kGainBId, Page::kOffsetRId, Page::kOffsetBId, Page::kRetouchId}) {
            EXPECT_EQ(page.Control(id)->isEnabled(), custom) << "tint " << tint << " control " << id;
        }
    }
}

TEST_F(SubPictureAdjustmentDravinPanelTest, TypeThirtyThreeStoresNoOffsetAndABacklightAbove100IsNotStored)
{
    ScopedAppValue model{ModelType, 33};
    AddKnownDisplay();
    ScopedAppValue autoTransfer{AutoTransfer, 1};
    Page& page = MakeDravinPage();
    ASSERT_TRUE(page.Edit(Page::kOffsetRId)->isHidden());
    TypeAndLeave(page.Edit(Page::kGainRId), "180");
    EXPECT_EQ(page.EditCopy().GetGainR(), 180);
    // Red gain alone is typed, and the hidden offsets stay out of the edit copy even though the
    // display has values for them.
    EXPECT_FALSE(page.EditCopy().GetOffsetR());
    EXPECT_FALSE(page.EditCopy().GetOffsetB());

    // Emptying the sink lets the next check see only what the backlight entry queues.
    m_sink.batches.clear();
    TypeAndLeave(page.Edit(Page::kBacklightId), "100");
    EXPECT_EQ(QueuedData(m_sink, kBinarySetBacklightLevel), (std::vector<int>{100}));
    // With the edit's maximum raised, 120 gets past the edit and it is the page that must refuse
    // it.
    page.Edit(Page::kBacklightId)->maximum = 255;  // a value the edit's limits would not let through
    m_sink.batches.clear();
    TypeAndLeave(page.Edit(Page::kBacklightId), "120");
    // The 100 is the value held from the entry before, not the display's 70: the refused 120
    // neither replaces it nor queues a command.
    EXPECT_EQ(page.EditCopy().GetBackLight(), 100);
    EXPECT_FALSE(QueuedData(m_sink, kBinarySetBacklightLevel));
}
