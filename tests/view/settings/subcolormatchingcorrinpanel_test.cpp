// The colour-matching page in a sub-control panel, with a command manager that only keeps the
// queued batches and the edits' change delays on fake timers: the two layouts per model type and
// their limits, the "Enable Editing" gates, the test pattern's locks, the resets' coalescing and
// the twelve-segment function.

#include "tests/view/common/fakeuitimers.h"
#include "tests/view/settings/settingspagetestsupport.h"
#include "view/common/editex.h"
#include "view/common/tabctrlex.h"
#include "view/settings/subcolormatchingcorrinpanel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include <memory>
#include <stdexcept>

namespace {

using Page = CSubColorMatchingCorrinPanel;
constexpr int kColorMatchingTab = 1;

class SubColorMatchingPanelTest : public SettingsPageTest {
protected:
    // A current display of model type model with every value known (function On, or 12-segment
    // on the models with twelve axes), then the page shown as its tab and refreshed.
    Page& ShowPage(int model)
    {
        m_panel.reset();
        ClearDevices();
        m_model.reset();  // the previous type is given back first
        m_model = std::make_unique<ScopedModelType>(model);
        CPellarDisplayDevice& display = AddCurrentDisplay();
        display.SetVirtualDefaults();
        display.SelectInput(GetFirstInputCode());
        {
            const auto lock = display.Lock();
            EXPECT_NE(display.GetCurrentPictureSetting(), nullptr);
        }
        m_display = &display;
        m_panel = std::make_unique<CSubControlPanel>(m_commands, nullptr);
        m_panel->messageBox = m_boxes.Box();
        m_panel->InitDialog();
        Page* page = dynamic_cast<Page*>(m_panel->FindPage(21));
        if (page == nullptr) {
            ADD_FAILURE() << "no colour-matching page";
            throw std::runtime_error("no page");
        }
        page->InitDialog();
        m_panel->SelectTabAsUser(kColorMatchingTab);
        EXPECT_EQ(m_panel->GetCurrentPage(), page);
        page->UpdateFromDevice();
        return *page;
    }

    static QComboBox* Combo(Page& page, int id) { return page.ControlAs<QComboBox>(id); }
    static CEditEx* EditOf(Page& page, int id) { return page.Edit(id); }
    static bool Enabled(Page& page, int id) { return page.Control(id)->isEnabled(); }
    static void Click(Page& page, int id) { page.ControlAs<QAbstractButton>(id)->click(); }
    static int Value(Page& page, int id) { return page.Edit(id)->GetIntValue(); }

    bool TabEnabled(int index) const { return m_panel->Tabs()->isTabEnabled(index); }

    FakeUiTimers m_timers;
    std::unique_ptr<ScopedModelType> m_model;
    CPellarDisplayDevice* m_display = nullptr;
};

constexpr int kRedHue = Page::kHsvEditIds[0][0];
constexpr int kRedSaturation = Page::kHsvEditIds[0][1];
constexpr int kRedValue = Page::kHsvEditIds[0][2];
constexpr int kRedR = Page::kColorMatchingEditIds[0][0];
constexpr int kRedG = Page::kColorMatchingEditIds[0][1];

}  // namespace

TEST_F(SubColorMatchingPanelTest, TheLayoutAndTheLimitsFollowTheModelType)
{
    const struct {
        int model;
        bool twelve;
        int redOfRedMinimum;  // 0: the twelve-segment -127..127
        bool sixSegmentBox;   // "Enable Editing" of the six-colour group shown
        bool matchingGroup;   // the colour-matching group shown
    } cases[] = {{5, false, 1025, false, true},  {7, false, 1025, false, true}, {8, false, 1024, false, true},
                 {10, false, 1024, true, true},  {19, false, 1024, false, false}, {20, true, 0, false, false},
                 {27, true, 0, false, false},     {31, false, 1024, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        Page& page = ShowPage(c.model);
        EXPECT_EQ(page.TemplateId(), c.twelve ? 408 : 385);
        EXPECT_EQ(page.IsTwelveSegmentLayout(), c.twelve);
        // The test pattern, its transfer and the group's "Enable Editing" live in the colour-matching
        // group; the noted models need no "Enable Editing" there.
        EXPECT_EQ(page.Control(Page::kColorMatchingGroupId)->isHidden(), !c.matchingGroup);
        if (c.matchingGroup) {
            EXPECT_EQ(page.Control(Page::kColorMatchingEnableId)->isHidden(), c.sixSegmentBox);
        }
        EXPECT_EQ(page.Control(Page::kSixSegmentEnableId)->isHidden(), !c.sixSegmentBox);
        // The trigger edits are never shown.
        for (int id : Page::kTriggerEditIds) {
            EXPECT_TRUE(page.Control(id)->isHidden()) << id;
        }
        const int hueLimit = c.twelve ? 127 : 511;
        EXPECT_EQ(EditOf(page, kRedHue)->minimum, static_cast<float>(-hueLimit));
        EXPECT_EQ(EditOf(page, kRedHue)->maximum, static_cast<float>(hueLimit));
        EXPECT_EQ(EditOf(page, kRedSaturation)->maximum, 127.0F);
        if (c.twelve) {
            for (const auto& colour : Page::kColorMatchingEditIds) {
                for (int id : colour) {
                    EXPECT_EQ(EditOf(page, id)->minimum, -127.0F) << id;
                    EXPECT_EQ(EditOf(page, id)->maximum, 127.0F) << id;
                }
            }
            EXPECT_EQ(Codes(Combo(page, Page::kFunctionComboId)), (std::vector<int>{0, 1, 2}));
            continue;
        }
        EXPECT_EQ(Codes(Combo(page, Page::kFunctionComboId)), (std::vector<int>{0, 1}));
        EXPECT_EQ(Codes(Combo(page, Page::kTestPatternComboId)), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(EditOf(page, kRedR)->minimum, static_cast<float>(c.redOfRedMinimum));
        EXPECT_EQ(EditOf(page, kRedR)->maximum, 2048.0F);
        EXPECT_EQ(EditOf(page, kRedG)->minimum, 0.0F);
        EXPECT_EQ(EditOf(page, kRedG)->maximum, 1023.0F);
        // Cyan is made of green and blue.
        EXPECT_EQ(EditOf(page, Page::kColorMatchingEditIds[3][0])->maximum, 1023.0F);
        EXPECT_EQ(EditOf(page, Page::kColorMatchingEditIds[3][2])->minimum, static_cast<float>(c.redOfRedMinimum));
        EXPECT_FALSE(EditOf(page, kRedHue)->unsignedOnly);
        EXPECT_TRUE(EditOf(page, kRedR)->unsignedOnly);
        // A typed value is clamped to the component's range.
        EditOf(page, kRedR)->SetValue(900.0F, 0);
        EXPECT_EQ(Value(page, kRedR), c.redOfRedMinimum);
        if (!c.matchingGroup) {
            // Model type 19: the colour-matching group stays disabled, the six-colour group works.
            EXPECT_FALSE(page.IsColorMatchingEditingEnabled());
            EXPECT_FALSE(Enabled(page, kRedR));
            EXPECT_FALSE(Enabled(page, Page::kTestPatternComboId));
            EXPECT_TRUE(Enabled(page, kRedHue));
        }
    }
}

TEST_F(SubColorMatchingPanelTest, EnableEditingGatesTheSixColourGroupOnNotedModelsAndColourMatchingElsewhere)
{
    for (int model : {10, 11, 29, 30, 31}) {
        SCOPED_TRACE(model);
        Page& page = ShowPage(model);
        ASSERT_EQ(Shown(Combo(page, Page::kFunctionComboId)), 1);  // On
        EXPECT_FALSE(Enabled(page, Page::kFunctionComboId));
        EXPECT_FALSE(Enabled(page, kRedHue));
        EXPECT_FALSE(Enabled(page, 1362));
        EXPECT_TRUE(Enabled(page, kRedR));
        EXPECT_TRUE(Enabled(page, Page::kTestPatternComboId));
        Click(page, Page::kSixSegmentEnableId);
        EXPECT_TRUE(page.IsSixSegmentEditingEnabled());
        EXPECT_TRUE(Enabled(page, Page::kFunctionComboId));
        EXPECT_TRUE(Enabled(page, kRedHue));
        EXPECT_TRUE(Enabled(page, 1362));
    }

    Page& page = ShowPage(8);
    EXPECT_TRUE(Enabled(page, kRedHue));
    EXPECT_FALSE(Enabled(page, kRedR));
    EXPECT_FALSE(Enabled(page, Page::kTransferId));
    // Function Off disables the grid and its resets.
    ChooseItem(Combo(page, Page::kFunctionComboId), 0);
    EXPECT_FALSE(Enabled(page, kRedHue));
    EXPECT_FALSE(Enabled(page, 1368));
    ChooseItem(Combo(page, Page::kFunctionComboId), 1);
    EXPECT_TRUE(Enabled(page, kRedHue));

    // With AutoTransfer off and edits held, the click asks first: No undoes it and keeps the edits.
    page.EditCopy().SetColorMatchingValue(0, 0, 2000);
    ASSERT_TRUE(page.HasEditData());
    m_boxes.answers = {IDNO};
    Click(page, Page::kColorMatchingEnableId);
    EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.ClearEditData"}));
    EXPECT_FALSE(page.ControlAs<QCheckBox>(Page::kColorMatchingEnableId)->isChecked());
    EXPECT_FALSE(Enabled(page, kRedR));
    EXPECT_TRUE(page.EditCopy().GetColorMatchingFunction().has_value());
    // Yes drops the picture settings only: the colour-matching value stays, the group opens.
    m_boxes.answers = {IDYES};
    Click(page, Page::kColorMatchingEnableId);
    EXPECT_FALSE(page.EditCopy().GetColorMatchingFunction().has_value());
    EXPECT_EQ(page.EditCopy().GetColorMatchingValue(0, 0), 2000);
    EXPECT_TRUE(page.IsColorMatchingEditingEnabled());
    EXPECT_TRUE(Enabled(page, kRedR));
    EXPECT_EQ(Value(page, kRedR), 2000);

    // AutoTransfer on never asks.
    ScopedAutoTransfer on(1);
    m_boxes.shown.clear();
    Click(page, Page::kColorMatchingEnableId);
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_FALSE(page.IsColorMatchingEditingEnabled());
}

TEST_F(SubColorMatchingPanelTest, ARedTestPatternQueuesLocksTheOtherTabsAndOffReleasesThem)
{
    for (int autoTransfer : {1, 0}) {
        SCOPED_TRACE(autoTransfer);
        ScopedAutoTransfer transfer(autoTransfer);
        Page& page = ShowPage(5);
        Click(page, Page::kColorMatchingEnableId);
        ASSERT_TRUE(Enabled(page, Page::kTestPatternComboId));
        ASSERT_TRUE(Enabled(page, Page::kFunctionComboId));
        m_sink.batches.clear();
        ChooseItem(Combo(page, Page::kTestPatternComboId), 1);
        if (autoTransfer == 1) {
            ASSERT_EQ(m_sink.batches.size(), 1U);
            EXPECT_TRUE(BatchHas(m_sink.batches[0], "CGP")) << m_sink.batches[0].front();
        } else {
            // Only held, yet the locks apply.
            EXPECT_TRUE(m_sink.batches.empty());
            EXPECT_EQ(page.EditCopy().GetColorMatchingTestPattern(), 1);
        }
        EXPECT_TRUE(page.IsTestPatternShown());
        EXPECT_EQ(page.GetColorMatchingFunction(), 1);
        EXPECT_FALSE(Enabled(page, Page::kFunctionComboId));
        EXPECT_FALSE(Enabled(page, kRedHue));  // function On
        for (int tab : {0, 2, 3}) {
            EXPECT_FALSE(TabEnabled(tab)) << tab;
        }
        EXPECT_TRUE(TabEnabled(kColorMatchingTab));

        ChooseItem(Combo(page, Page::kTestPatternComboId), 0);
        EXPECT_FALSE(page.IsTestPatternShown());
        EXPECT_TRUE(Enabled(page, Page::kFunctionComboId));
        EXPECT_TRUE(Enabled(page, kRedHue));
        for (int tab : {0, 2, 3}) {
            EXPECT_TRUE(TabEnabled(tab)) << tab;
        }
        EXPECT_EQ(m_sink.batches.size(), autoTransfer == 1 ? 2U : 0U);
    }
}

TEST_F(SubColorMatchingPanelTest, ResetsWaitForTheirDelayAndTwoQuickClicksOfOneButtonMakeOneReset)
{
    ScopedAutoTransfer on(1);
    Page& page = ShowPage(5);
    for (int c = 0; c < 3; ++c) {
        m_display->Set6SegmentColorValue(0, c, 20);
        m_display->Set6SegmentColorValue(1, c, 30);
    }
    page.UpdateFromDevice();
    ASSERT_EQ(Value(page, kRedHue), 20);
    m_sink.batches.clear();

    Click(page, 1362);
    // The edits show the neutral values at once; the reset itself waits.
    EXPECT_EQ(Value(page, kRedHue), 0);
    EXPECT_EQ(Value(page, kRedSaturation), 0);
    EXPECT_EQ(Value(page, kRedValue), 0);
    EXPECT_FALSE(page.HasEditData());
    m_timers.Advance(500);
    Click(page, 1362);
    m_timers.Advance(999);
    EXPECT_TRUE(m_sink.batches.empty());
    m_timers.Advance(1);
    ASSERT_EQ(m_sink.batches.size(), 1U);
    EXPECT_TRUE(BatchHas(m_sink.batches[0], "CML"));
    EXPECT_EQ(page.EditCopy().Get6SegmentColorValue(0, 0), 0);
    m_timers.Advance(5000);
    EXPECT_EQ(m_sink.batches.size(), 1U);

    // Red then Green: two resets, each after its own delay.
    m_sink.batches.clear();
    Click(page, 1362);
    Click(page, 1363);
    m_timers.Advance(1000);
    EXPECT_EQ(m_sink.batches.size(), 2U);
    EXPECT_EQ(page.EditCopy().Get6SegmentColorValue(1, 2), 0);

    // The same button clicked again after its reset went out resets again.
    m_sink.batches.clear();
    Click(page, 1362);
    m_timers.Advance(1000);
    EXPECT_EQ(m_sink.batches.size(), 1U);
}

TEST_F(SubColorMatchingPanelTest, ResetCyanShowsAndStoresTheNeutralColourMatchingValues)
{
    ScopedAutoTransfer on(1);
    Page& page = ShowPage(8);
    m_display->SetColorMatchingValue(3, 0, 100);
    m_display->SetColorMatchingValue(3, 1, 1500);
    m_display->SetColorMatchingValue(3, 2, 1600);
    Click(page, Page::kColorMatchingEnableId);
    const auto& cyan = Page::kColorMatchingEditIds[3];
    ASSERT_EQ(Value(page, cyan[1]), 1500);
    m_sink.batches.clear();
    Click(page, 1371);
    EXPECT_EQ(Value(page, cyan[0]), 0);
    EXPECT_EQ(Value(page, cyan[1]), 2048);
    EXPECT_EQ(Value(page, cyan[2]), 2048);
    m_timers.Advance(1000);
    ASSERT_EQ(m_sink.batches.size(), 1U);
    EXPECT_TRUE(BatchHas(m_sink.batches[0], "CMG"));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(page.EditCopy().GetColorMatchingValue(3, k), k == 0 ? 0 : 2048) << k;
    }

    // A typed value goes the same way, 1000 ms after the last keystroke.
    m_sink.batches.clear();
    EditOf(page, kRedG)->setText("300");
    m_timers.Advance(999);
    EXPECT_TRUE(m_sink.batches.empty());
    m_timers.Advance(1);
    EXPECT_EQ(page.EditCopy().GetColorMatchingValue(0, 1), 300);
    EXPECT_EQ(m_sink.batches.size(), 1U);
}

TEST_F(SubColorMatchingPanelTest, TheTwelveSegmentFunctionSwitchesBothGridsToTheTwelveAxes)
{
    Page& page = ShowPage(20);
    QComboBox* function = Combo(page, Page::kFunctionComboId);
    m_display->Set12SegmentColorValue(6, 0, 40);
    m_display->Set6SegmentColorValue(0, 0, -7);
    page.UpdateFromDevice();
    ASSERT_EQ(Shown(function), 2);
    EXPECT_TRUE(Enabled(page, kRedR));
    EXPECT_EQ(Value(page, kRedR), 40);  // axis 6, reddish yellow

    // A typed value in the lower grid goes to axis 6 + c.
    EditOf(page, Page::kColorMatchingEditIds[1][2])->setText("-12");
    m_timers.Advance(1000);
    EXPECT_EQ(page.EditCopy().Get12SegmentColorValue(7, 2), -12);
    EXPECT_FALSE(page.EditCopy().GetColorMatchingValue(1, 2).has_value());

    // Reset Reddish Yellow: axis 6 back to 0, 0, 0.
    Click(page, 1367);
    EXPECT_EQ(Value(page, kRedR), 0);
    m_timers.Advance(1000);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(page.EditCopy().Get12SegmentColorValue(6, k), 0) << k;
    }

    // Six-segment: the upper grid shows the six-colour values, the lower grid is disabled.
    ChooseItem(function, 1);
    EXPECT_EQ(page.EditCopy().GetColorMatchingFunction(), 1);
    EXPECT_EQ(Value(page, kRedHue), -7);
    EXPECT_TRUE(Enabled(page, kRedHue));
    EXPECT_FALSE(Enabled(page, kRedR));
    EXPECT_FALSE(Enabled(page, 1367));
    // Off: both grids disabled; the page never locks the tabs.
    ChooseItem(function, 0);
    EXPECT_FALSE(Enabled(page, kRedHue));
    EXPECT_FALSE(Enabled(page, kRedR));
    EXPECT_EQ(page.GetSelectedTestPattern(), -1);
    EXPECT_TRUE(TabEnabled(0));
}

TEST_F(SubColorMatchingPanelTest, TheTransferWithNoCheckedDisplaySendsNothingAndDropsTheHeldPattern)
{
    Page& page = ShowPage(5);
    Click(page, Page::kColorMatchingEnableId);
    ChooseItem(Combo(page, Page::kTestPatternComboId), 4);
    ASSERT_EQ(page.EditCopy().GetColorMatchingTestPattern(), 4);
    m_display->SetSelected(false);
    Click(page, Page::kTransferId);
    EXPECT_FALSE(page.EditCopy().GetColorMatchingTestPattern().has_value());
    EXPECT_EQ(Shown(Combo(page, Page::kTestPatternComboId)), 4);
    EXPECT_TRUE(m_sink.batches.empty());
}
