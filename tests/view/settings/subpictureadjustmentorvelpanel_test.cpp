// The first-generation picture page over a command sink: which controls an input and picture
// mode block, the groups each change carries, the colour temperature that goes out at once, the
// local-dimming question and the Retouch button's steps.

#include "control/binaryframe.h"
#include "tests/view/settings/orvelpagetestsupport.h"
#include "view/layout/layoutdialog.h"
#include "view/settings/subpictureadjustmentorvelpanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>

#include <set>

namespace {

using Page = CSubPictureAdjustmentOrvelPanel;

constexpr int kSetVideoParameters2 = 0x52;

class SubPictureAdjustmentOrvelPanelTest : public OrvelPageTest {
protected:
    // A display whose picture values and user white balance are all known.
    COrvelDisplayDevice& AddKnownDisplay(int input, int pictureMode, int colorTemperature = 0)
    {
        COrvelDisplayDevice& display = AddCurrentDisplay(input, pictureMode);
        display.SetBrightness(50);
        display.SetContrast(40);
        display.SetSharpness(30);
        display.SetTint(20);
        display.SetColor(10);
        display.SetBlackLevel(60);
        display.SetGamma(4);
        display.SetColorTemperature(colorTemperature);
        display.SetGainR(200);
        display.SetGainG(201);
        display.SetGainB(202);
        display.SetOffsetR(100);
        display.SetOffsetG(101);
        display.SetOffsetB(102);
        return display;
    }

    static std::set<int> DisabledOf(Page& page, std::initializer_list<int> ids)
    {
        std::set<int> disabled;
        for (int id : ids) {
            if (!page.Control(id)->isEnabled()) {
                disabled.insert(id);
            }
        }
        return disabled;
    }
};

const std::initializer_list<int> kChecked = {
    Page::kBrightnessId, Page::kContrastId, Page::kSharpnessId, Page::kBlackLevelId, Page::kTintId, Page::kColorId,
    Page::kColorTemperatureId, Page::kGammaId, Page::kGainRId, Page::kGainGId, Page::kGainBId, Page::kOffsetRId,
    Page::kOffsetGId, Page::kOffsetBId, Page::kRetouchId};

}  // namespace

TEST(SubPictureAdjustmentOrvelSnap, SharpnessShowsOnlyTheDisplaysSteps)
{
    EXPECT_EQ(Page::SnapSharpness(24), 20);
    EXPECT_EQ(Page::SnapSharpness(99), 95);
    EXPECT_EQ(Page::SnapSharpness(100), 100);
    EXPECT_EQ(Page::SnapSharpness(27), 25);
    std::set<int> steps;
    for (int value = 0; value <= 100; ++value) {
        steps.insert(Page::SnapSharpness(value));
    }
    EXPECT_EQ(steps.size(), 25U);
}

TEST_F(SubPictureAdjustmentOrvelPanelTest, InputAndPictureModeBlockTheirGroups)
{
    using S = std::set<int>;
    const S wholeA = {Page::kContrastId, Page::kBlackLevelId, Page::kTintId,  Page::kColorId,   Page::kColorTemperatureId,
                      Page::kGammaId,    Page::kGainRId,      Page::kGainGId, Page::kGainBId,   Page::kOffsetRId,
                      Page::kOffsetGId,  Page::kOffsetBId,    Page::kRetouchId};
    const S groupB = {Page::kTintId, Page::kColorId};
    struct Case {
        int input;
        int mode;
        S disabled;
    };
    const Case cases[] = {
        {3, 1, wholeA},  // PC, sRGB
        {5, 1, wholeA},  // DVI, sRGB
        {3, 3, groupB},  // PC, HIGH BRIGHT
        {5, 4, groupB},  // DVI, STANDARD
        {3, 5, {}},      // PC, CINEMA
        {4, 1, {}},      // HDMI, sRGB
    };
    for (const Case& c : cases) {
        GetDisplayDeviceManager().DeleteAllDevices();
        AddKnownDisplay(c.input, c.mode);
        Page& page = MakePage<Page>();
        page.UpdateFromDevice();
        EXPECT_EQ(DisabledOf(page, kChecked), c.disabled) << "input " << c.input << " mode " << c.mode;
        // A spin follows its edit.
        EXPECT_EQ(page.Control(Page::kTintSpinId)->isEnabled(), page.Control(Page::kTintId)->isEnabled());
        EXPECT_EQ(page.Control(Page::kGainRId + 1)->isEnabled(), page.Control(Page::kGainRId)->isEnabled());
    }
}

TEST_F(SubPictureAdjustmentOrvelPanelTest, APresetColourTemperatureKeepsTheWhiteBalanceLockedUntilTicked)
{
    AddKnownDisplay(4, 1, 4);  // 6500K
    Page& page = MakePage<Page>();
    page.UpdateFromDevice();
    EXPECT_FALSE(page.Control(Page::kGainRId)->isEnabled());
    EXPECT_FALSE(page.Control(Page::kRetouchId)->isEnabled());
    EXPECT_FALSE(page.Control(Page::kEnableEditingId)->isHidden());
    EXPECT_NE(page.ControlAs<QGroupBox>(Page::kWhiteBalanceGroupId)->title().indexOf("6500"), -1);

    page.ControlAs<QCheckBox>(Page::kEnableEditingId)->click();
    EXPECT_TRUE(page.EnableEditing());
    EXPECT_TRUE(page.Control(Page::kGainRId)->isEnabled());
    EXPECT_TRUE(page.Control(Page::kRetouchId)->isEnabled());
    EXPECT_EQ(page.Edit(Page::kOffsetBId)->text(), "102");

    // With edits held and AutoTransfer off, unticking asks first; No keeps box and edits.
    TypeAndLeave(page.Edit(Page::kBrightnessId), "70");
    ASSERT_TRUE(page.HasEditData());
    m_boxes.answers = {IDNO};
    page.ControlAs<QCheckBox>(Page::kEnableEditingId)->click();
    EXPECT_TRUE(page.ControlAs<QCheckBox>(Page::kEnableEditingId)->isChecked());
    EXPECT_TRUE(page.EnableEditing());
    EXPECT_EQ(page.EditCopy().GetBrightness(), 70);
}

TEST_F(SubPictureAdjustmentOrvelPanelTest, AVideoChangeCarriesEveryEnabledValue)
{
    AddKnownDisplay(3, 5);
    ScopedAppValue autoTransfer{AutoTransfer, 1};
    Page& page = MakePage<Page>();
    page.UpdateFromDevice();
    TypeAndLeave(page.Edit(Page::kBrightnessId), "65");
    ASSERT_EQ(m_sink.batches.size(), 1U);
    // Brightness, colour, contrast, sharpness, tint.
    EXPECT_EQ(QueuedData(m_sink, kBinarySetVideoParameters), (std::vector<int>{65, 10, 40, 30, 20}));
    const COrvelDisplayDevice& edits = page.EditCopy();
    EXPECT_EQ(edits.GetContrast(), 40);
    EXPECT_EQ(edits.GetSharpness(), 30);
    EXPECT_EQ(edits.GetColor(), 10);
    EXPECT_EQ(edits.GetTint(), 20);

    // The typed sharpness goes out; the page then shows the display's step. The brightness typed
    // before went out with its own change: this one carries the others as the program last read
    // them, which the sender replaces with what the display shows as the frame goes out.
    m_sink.batches.clear();
    TypeAndLeave(page.Edit(Page::kSharpnessId), "24");
    EXPECT_EQ(QueuedData(m_sink, kBinarySetVideoParameters), (std::vector<int>{50, 10, 40, 24, 20}));
    EXPECT_EQ(page.Edit(Page::kSharpnessId)->text(), "20");
}

TEST_F(SubPictureAdjustmentOrvelPanelTest, BlockedValuesStayOutOfAVideoChange)
{
    AddKnownDisplay(3, 3);  // HIGH BRIGHT: tint and colour blocked
    Page& page = MakePage<Page>();
    page.UpdateFromDevice();
    TypeAndLeave(page.Edit(Page::kContrastId), "45");
    const COrvelDisplayDevice& edits = page.EditCopy();
    EXPECT_EQ(edits.GetContrast(), 45);
    EXPECT_EQ(edits.GetBrightness(), 50);
    EXPECT_FALSE(edits.GetTint());
    EXPECT_FALSE(edits.GetColor());
    EXPECT_TRUE(m_sink.batches.empty());  // AutoTransfer off
}

TEST_F(SubPictureAdjustmentOrvelPanelTest, AColourTemperatureGoesOutAtOnceWithoutAutoTransfer)
{
    AddKnownDisplay(4, 5, 0);
    Page& page = MakePage<Page>();
    page.UpdateFromDevice();
    auto* temperature = page.ControlAs<QComboBox>(Page::kColorTemperatureId);
    const int index = temperature->findData(QVariant::fromValue<qint64>(6));
    temperature->setCurrentIndex(index);
    emit temperature->activated(index);

    EXPECT_EQ(std::count(m_commands.calls.begin(), m_commands.calls.end(), "QueueBatchAndCollect"), 1);
    // Colour temperature 9300K with the display's gamma and black level.
    EXPECT_EQ(QueuedData(m_sink, kSetVideoParameters2), (std::vector<int>{6, 4, 60}));
    EXPECT_FALSE(page.HasEditData());
}

TEST_F(SubPictureAdjustmentOrvelPanelTest, AWhiteBalanceChangeCarriesTheColourTemperatureAndEveryValue)
{
    AddKnownDisplay(4, 5, 0);
    ScopedAppValue autoTransfer{AutoTransfer, 1};
    Page& page = MakePage<Page>();
    page.UpdateFromDevice();
    TypeAndLeave(page.Edit(Page::kGainGId), "150");
    const COrvelDisplayDevice& edits = page.EditCopy();
    EXPECT_EQ(edits.GetColorTemperature(), 0);
    EXPECT_EQ(edits.GetGainG(), 150);
    EXPECT_EQ(edits.GetGainR(), 200);
    EXPECT_EQ(edits.GetOffsetB(), 102);
    EXPECT_EQ(m_sink.batches.size(), 1U);

    // An edit the layout hides takes no part, whatever it shows.
    page.ClearEditData();
    page.Control(Page::kOffsetRId)->hide();
    TypeAndLeave(page.Edit(Page::kGainBId), "160");
    EXPECT_FALSE(page.EditCopy().GetOffsetR());
    EXPECT_EQ(page.EditCopy().GetOffsetG(), 101);
}

TEST_F(SubPictureAdjustmentOrvelPanelTest, LocalDimmingOffAnsweredNoSendsNothing)
{
    ScopedAppValue service{ServiceMode, 1};
    ScopedAppValue autoTransfer{AutoTransfer, 1};
    AddKnownDisplay(4, 5);
    Page& page = MakePage<Page>();
    page.UpdateFromDevice();
    ASSERT_FALSE(page.Control(Page::kLocalDimmingGroupId)->isHidden());
    auto* on = page.ControlAs<QRadioButton>(Page::kLocalDimmingOnId);
    auto* off = page.ControlAs<QRadioButton>(Page::kLocalDimmingOffId);
    // The program set nothing on this display yet: neither radio.
    ASSERT_FALSE(on->isChecked());
    ASSERT_FALSE(off->isChecked());

    m_boxes.answers = {IDNO};
    off->click();
    EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.LocalDimmingOFF"}));
    EXPECT_FALSE(on->isChecked());
    EXPECT_FALSE(off->isChecked());
    EXPECT_TRUE(m_sink.batches.empty());
    EXPECT_FALSE(page.EditCopy().GetLocalDimmingState());

    // Yes holds the calibration switch on, which is how the first generation turns local
    // dimming off.
    m_boxes.answers = {IDYES};
    off->click();
    EXPECT_EQ(page.EditCopy().GetLocalDimmingState(), 1);
}

TEST_F(SubPictureAdjustmentOrvelPanelTest, LocalDimmingIsHiddenOutsideServiceMode)
{
    AddKnownDisplay(4, 5);
    Page& page = MakePage<Page>();
    EXPECT_TRUE(page.Control(Page::kLocalDimmingGroupId)->isHidden());
}

TEST_F(SubPictureAdjustmentOrvelPanelTest, RetouchAsksBeforeItDropsTheEdits)
{
    AddKnownDisplay(4, 5, 0);
    Page& page = MakePage<Page>();
    page.UpdateFromDevice();
    int opened = 0;
    page.runRetouchDialog = [&](QWidget*) { ++opened; };

    // The layout dialog open: only the message.
    LayoutDialogOpen = 1;
    page.Control(Page::kRetouchId)->setEnabled(true);
    qobject_cast<QAbstractButton*>(page.Control(Page::kRetouchId))->click();
    LayoutDialogOpen = 0;
    EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"PictureAdjustment.EditingMultiDisplay"}));
    EXPECT_EQ(opened, 0);

    // Edits held, AutoTransfer off: No keeps them and opens nothing.
    TypeAndLeave(page.Edit(Page::kBrightnessId), "70");
    CommandFrameBatch frames(1);
    frames[0].length = 1;
    m_commands.History().Push(frames, frames);
    ASSERT_TRUE(m_commands.History().CanUndo());
    m_boxes.shown.clear();
    m_boxes.answers = {IDNO};
    qobject_cast<QAbstractButton*>(page.Control(Page::kRetouchId))->click();
    EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.ClearEditData"}));
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(page.EditCopy().GetBrightness(), 70);
    EXPECT_TRUE(m_commands.History().CanUndo());

    // Yes: edits and history go, then the dialog runs.
    m_boxes.answers = {IDYES};
    qobject_cast<QAbstractButton*>(page.Control(Page::kRetouchId))->click();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(page.HasEditData());
    EXPECT_FALSE(m_commands.History().CanUndo());
    EXPECT_EQ(page.Edit(Page::kBrightnessId)->text(), "50");
}

namespace {

// A command manager whose completion thread never becomes idle.
class BusyCompletion : public BatchSink {
public:
    int QueueBatchAndCollect(CDisplayDevice*, const CommandInfoList&, uint32_t idleTimeoutMs, int maxPolls,
                             uint32_t pollMs) override
    {
        asked = {idleTimeoutMs, static_cast<uint32_t>(maxPolls), pollMs};
        return -1;
    }
    std::vector<uint32_t> asked;
};

}  // namespace

TEST_F(SubPictureAdjustmentOrvelPanelTest, ABusyCompletionThreadRefusesTheColourTemperature)
{
    AddKnownDisplay(4, 5, 0);
    BusyCompletion busy;
    Page page(busy, 0, nullptr);
    page.InitDialog();
    page.UpdateFromDevice();
    auto* temperature = page.ControlAs<QComboBox>(Page::kColorTemperatureId);
    const int index = temperature->findData(QVariant::fromValue<qint64>(6));
    temperature->setCurrentIndex(index);
    emit temperature->activated(index);

    // The wait is bounded; its pause and polls are those of the immediate path.
    EXPECT_EQ(busy.asked, (std::vector<uint32_t>{Page::kIdleWaitMs, 500, 10}));
    EXPECT_TRUE(busy.batches.empty());
    // The list shows the display's colour temperature again.
    EXPECT_EQ(temperature->currentData().toInt(), 0);
}
