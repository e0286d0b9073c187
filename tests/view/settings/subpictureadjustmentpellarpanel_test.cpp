// The second-generation picture page without a wall: its controls per model type, the enabling
// rules, the Default buttons, the change paths and the white-balance scales, transfer checks and
// spins. Displays here are never opened (commands to them fail at once) or the wall is offline
// (set commands only store into the cache).

#include "app/appglobals.h"
#include "model/command/displaycommandmanager.h"
#include "platform/clock.h"
#include "tests/view/common/fakeuitimers.h"
#include "tests/view/common/userinput.h"
#include "tests/view/settings/settingspagetestsupport.h"
#include "view/common/editex.h"
#include "view/common/spinbuttonctrl.h"
#include "view/common/tabctrlex.h"
#include "view/mainwindow/copyotherwbdialog.h"
#include "view/settings/subpictureadjustmentpellarpanel.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QPushButton>

#include <algorithm>

namespace {

using Page = CSubPictureAdjustmentPellarPanel;

// Base for the page tests. A test picks a model type, adds displays and then builds the page, in
// that order, since the page takes its template and its set of controls from the model type in
// force when it is made.
class SubPicturePellarTest : public SettingsPageTest {
protected:
    // Switching the model drops the panel first, so a Page reference taken before the call must
    // not be used after it. Displays are not touched here; a test that wants a fresh set calls
    // ClearDevices itself.
    void UseModel(int modelType)
    {
        m_panel.reset();
        // Assigning over the old guard in one step would build the new one first and destroy the
        // old one last, and the old guard would then put its earlier type back over the new one.
        m_model.reset();  // the previous type is given back before the next one is set
        m_model = std::make_unique<ScopedModelType>(modelType);
    }

    // The display the page shows, with an input, a picture mode and the colour temperature.
    CPellarDisplayDevice& AddShownDisplay(int input, int pictureMode, int temperature = 259, int id = 1)
    {
        // The cast is unchecked: it relies on AddDevice handing out a CPellarDisplayDevice.
        auto& display = static_cast<CPellarDisplayDevice&>(*AddDevice(id));
        const auto lock = display.Lock();
        // Input, picture mode and colour temperature are the keys the transfer checks compare, and
        // the other values are held under them, so they are set before any value is stored.
        display.SelectInput(input);
        display.SelectPictureMode(pictureMode);
        display.SetColorTemperature(temperature);
        return display;
    }

    static void KnowPictureValues(CPellarDisplayDevice& display)
    {
        // The values land under the input, picture mode and colour temperature selected at this
        // moment. Call it after AddShownDisplay, and again once the picture mode changes, or the
        // page has no values to show for the new mode.
        const auto lock = display.Lock();
        display.SetBackLight(50);
        display.SetContrast(60);
        display.SetBrightness(40);
        display.SetColor(45);
        display.SetTint(50);
        display.SetSharpness(30);
        display.SetGamma(257);
        display.SetDynamicContrast(3);
        // Gains are stored as twice the shown value plus one: 201 shows as 100.0, 301 as 150.0 and
        // 2 as 0.5. Offsets are stored 127 above the shown value: 127 shows as 0, 0 as -127 and
        // 255 as 128.
        display.SetGainR(201);
        display.SetGainG(301);
        display.SetGainB(2);
        display.SetOffsetR(127);
        display.SetOffsetG(0);
        display.SetOffsetB(255);
        // Eco mode and power save each lock the backlight when set to 1, so both start at 0 and
        // leave it free.
        display.SetEcoMode(0);
        display.SetPowerSave(0);
    }

    Page& MakePicturePage() { return MakePage<Page>(); }

    // The panel on screen with the picture page's tab clicked, as a user opens the page to
    // press its buttons.
    void ShowOnScreen(Page& page)
    {
        // The asserts in this helper return from the helper alone, so a caller wraps it in
        // ASSERT_NO_FATAL_FAILURE to stop its own test as well.
        m_panel->show();
        const std::vector<CSubPanelBase*>& pages = m_panel->Pages();
        const auto at = std::find(pages.begin(), pages.end(), &page);
        ASSERT_NE(at, pages.end());
        CTabCtrlEx* tabs = m_panel->Tabs();
        // The page's position in Pages() serves as its tab index, which holds as long as the panel
        // adds its tabs in the order of its pages.
        ASSERT_TRUE(quilvane::test::UserClick(tabs, tabs->tabRect(static_cast<int>(at - pages.begin())).center()));
        ASSERT_TRUE(page.isVisible());
    }

    Page& ShowPage(CPellarDisplayDevice& current)
    {
        // The page takes its values from the manager's current device, so the display is made
        // current before the page is built and refreshed.
        GetDisplayDeviceManager().SetCurrentDevice(&current);
        Page& page = MakePicturePage();
        page.UpdateFromDevice();
        return page;
    }

    using SettingsPageTest::Combo;
    // Declaring a Combo here would hide the base class's overloads, hence the using-declaration
    // above it.
    static QComboBox* Combo(Page& page, int id) { return page.ControlAs<QComboBox>(id); }
    // A control that does not exist counts as disabled here and as hidden below, so a negative
    // check passes for both cases. Tests that care about the difference compare Control(id) with
    // nullptr.
    static bool Enabled(Page& page, int id) { return page.Control(id) != nullptr && page.Control(id)->isEnabled(); }
    // isHidden tells whether the control itself was hidden. isVisible would not do, as it is false
    // for every control while the panel is not on screen.
    static bool Hidden(Page& page, int id) { return page.Control(id) == nullptr || page.Control(id)->isHidden(); }

    std::unique_ptr<ScopedModelType> m_model;
    // Waits of the page sleep on this clock, so a hundred polls cost no real time and TotalSlept
    // tells how long they would have taken. It is declared before m_scopedClock, which refers to
    // it and must be destroyed first.
    FakeClock m_clock;
    ScopedClock m_scopedClock{m_clock};
};

TEST_F(SubPicturePellarTest, ControlsPerModelType)
{
    // Type 25: the sensor list without MID; type 20: no sensor controls at all.
    UseModel(25);
    {
        Page& page = MakePicturePage();
        EXPECT_EQ(page.TemplateId(), 384);
        EXPECT_FALSE(Hidden(page, Page::kAmbientLightSensorId));
        // Codes lists the entries in the order shown, so these checks fix the order of a list as
        // well as its content.
        EXPECT_EQ(Codes(Combo(page, Page::kAmbientLightSensorId)), (std::vector<int>{0, 1, 3}));
        EXPECT_TRUE(Hidden(page, Page::kBeamtagFunctionId));
    }
    UseModel(20);
    {
        Page& page = MakePicturePage();
        EXPECT_TRUE(Hidden(page, Page::kAmbientLightSensorId));
        EXPECT_TRUE(Hidden(page, Page::kAmbientLightTransferId));
        EXPECT_TRUE(Hidden(page, Page::kAmbientLightGroupId));
    }
    // Type 9: Beamtag; its backlight list starts with HIGH, which is selected.
    UseModel(9);
    {
        Page& page = MakePicturePage();
        EXPECT_FALSE(Hidden(page, Page::kBeamtagBacklightId));
        EXPECT_EQ(Codes(Combo(page, Page::kBeamtagBacklightId)), (std::vector<int>{3, 2, 1}));
        EXPECT_EQ(Shown(Combo(page, Page::kBeamtagBacklightId)), 3);
        EXPECT_EQ(Codes(Combo(page, Page::kColorEnhancementId)), (std::vector<int>{0, 1, 2, 3}));
    }
    // Type 4 (template 325): on/off colour enhancement, no group-4 control exists.
    UseModel(4);
    {
        Page& page = MakePicturePage();
        EXPECT_EQ(page.TemplateId(), 325);
        // The on/off list puts 1 before 0, while the four-level list of type 9 above counts up
        // from 0. Code that picks an entry must therefore look up its code and not assume that
        // index equals code.
        EXPECT_EQ(Codes(Combo(page, Page::kColorEnhancementId)), (std::vector<int>{1, 0}));
        for (int id : {Page::kRefineEnhancerId, Page::kGradationSmootherId, Page::kEnhanceLevelId,
                       Page::kDynamicBacklightId, Page::kBeamtagFunctionId, Page::kAmbientLightSensorId, 1326}) {
            EXPECT_EQ(page.Control(id), nullptr) << id;
        }
        // Model type 4 has local dimming, but only the service mode shows it.
        EXPECT_TRUE(Hidden(page, Page::kLocalDimmingGroupId));
        EXPECT_TRUE(Hidden(page, Page::kLocalDimmingOnId));
    }
    {
        // The service mode is set before the page is made. Type 10 then shows local dimming and
        // hides the dynamic backlight, while type 5 does the reverse, so the service mode alone
        // does not bring up local dimming.
        ScopedAppValue service{ServiceMode, 1};
        UseModel(10);
        Page& page = MakePicturePage();
        EXPECT_FALSE(Hidden(page, Page::kLocalDimmingOnId));
        EXPECT_TRUE(Hidden(page, Page::kDynamicBacklightId));
        UseModel(5);
        Page& page5 = MakePicturePage();
        EXPECT_TRUE(Hidden(page5, Page::kLocalDimmingOnId));
        EXPECT_FALSE(Hidden(page5, Page::kDynamicBacklightId));
    }
}

TEST_F(SubPicturePellarTest, NativeColorTemperatureAndDicomLockTheGamma)
{
    UseModel(5);
    // All picture values are known, so the locked gamma comes from the native colour temperature;
    // the contrast staying enabled shows that the page as a whole is not locked.
    CPellarDisplayDevice& display = AddShownDisplay(301, 302, Page::kNativeColorTemperature);
    KnowPictureValues(display);
    Page& page = ShowPage(display);
    EXPECT_FALSE(Enabled(page, Page::kGammaId));
    EXPECT_FALSE(Enabled(page, 1322));
    EXPECT_TRUE(Enabled(page, Page::kContrastId));

    {
        const auto lock = display.Lock();
        display.SetColorTemperature(259);
    }
    page.UpdateFromDevice();
    EXPECT_TRUE(Enabled(page, Page::kGammaId));
    EXPECT_EQ(Codes(Combo(page, Page::kColorTemperatureId)).size(), 10U);

    {
        const auto lock = display.Lock();
        // The mode changes first and the gamma is stored again under it. With a known gamma and a
        // colour temperature other than native, the lock checked below can come from the DICOM
        // mode alone.
        display.SelectPictureMode(Page::kDicomPictureMode);
        display.SetColorTemperature(261);
        display.SetGamma(257);
    }
    page.UpdateFromDevice();
    // The DICOM mode cuts the list of ten colour temperatures down to two, and the display's own
    // value, 261, must still be found and shown in the shorter list.
    EXPECT_EQ(Codes(Combo(page, Page::kColorTemperatureId)), (std::vector<int>{259, 261}));
    EXPECT_EQ(Shown(Combo(page, Page::kColorTemperatureId)), 261);
    EXPECT_FALSE(Enabled(page, Page::kGammaId));
    EXPECT_FALSE(Enabled(page, 1322));
}

TEST_F(SubPicturePellarTest, WhatLocksTheBacklight)
{
    // Eco mode 1 or power save 1 locks type 5, and long life 1 locks type 23. Sensor 1 locks type
    // 23 but not type 25, and sensor 3 locks type 26. The last row shows two values without effect
    // on type 5: eco mode 2 and long life 1.
    const struct {
        int model;
        int eco;
        int powerSave;
        int longLife;
        int sensor;
        bool locked;
    } cases[] = {
        {5, 0, 0, 0, 0, false}, {5, 1, 0, 0, 0, true},  {5, 0, 1, 0, 0, true},  {23, 0, 0, 1, 0, true},
        {23, 0, 0, 0, 1, true}, {25, 0, 0, 0, 1, false}, {26, 0, 0, 0, 3, true}, {5, 2, 0, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " eco " << c.eco << " save " << c.powerSave
                                        << " long life " << c.longLife << " sensor " << c.sensor);
        // Each row starts with no displays, so the display added with id 1 is the one the row
        // describes and carries nothing over from the row before.
        ClearDevices();
        UseModel(c.model);
        CPellarDisplayDevice& display = AddShownDisplay(301, 302);
        KnowPictureValues(display);
        {
            const auto lock = display.Lock();
            display.SetEcoMode(c.eco);
            display.SetPowerSave(c.powerSave);
            display.SetLongLifeMode(c.longLife);
            display.SetAmbientLightSensor(c.sensor);
        }
        Page& page = ShowPage(display);
        // The edit, its spin and its Default button are checked together, since a lock that missed
        // one of them would still let the user change the value.
        for (int id : {Page::kBacklightId, Page::kBacklightSpinId, 1316}) {
            EXPECT_EQ(Enabled(page, id), !c.locked) << id;
        }
    }
}

TEST_F(SubPicturePellarTest, PcInputOfModelType4AndTheUsbInputsOfCheckedDisplays)
{
    UseModel(4);
    CPellarDisplayDevice& display = AddShownDisplay(105, 101);
    KnowPictureValues(display);
    Page& page = ShowPage(display);
    // Sharpness, colour and tint are locked on input 105 although their values are known. The
    // brightness check after the loop shows that the lock is limited to these three groups.
    for (int id : {Page::kSharpnessId, Page::kSharpnessSpinId, 1321, Page::kColorId, Page::kColorSpinId, 1319,
                   Page::kTintId, Page::kTintSpinId, 1320}) {
        EXPECT_FALSE(Enabled(page, id)) << id;
    }
    EXPECT_TRUE(Enabled(page, Page::kBrightnessId));

    // Model type 5: a checked display on a USB input (306) locks only the transfer.
    UseModel(5);
    // The references display and page from the first half are stale from here on.
    ClearDevices();
    CPellarDisplayDevice& current = AddShownDisplay(301, 302);
    KnowPictureValues(current);
    {
        const auto lock = current.Lock();
        // The dynamic backlight gets a known value, so that its list is enabled and the checks
        // below see the effect of the USB input alone.
        current.SetDynamicBacklight(1);
    }
    // The second display is on the USB input from the start but not checked yet, so the first pair
    // of checks finds the transfer enabled. Checking it and refreshing the page is what disables
    // the transfer.
    CPellarDisplayDevice& other = AddShownDisplay(306, 302, 259, 2);
    current.SetSelected(true);
    Page& page5 = ShowPage(current);
    EXPECT_TRUE(Enabled(page5, Page::kDynamicBacklightId));
    EXPECT_TRUE(Enabled(page5, Page::kDynamicBacklightTransferId));
    other.SetSelected(true);
    page5.UpdateFromDevice();
    EXPECT_TRUE(Enabled(page5, Page::kDynamicBacklightId));
    EXPECT_FALSE(Enabled(page5, Page::kDynamicBacklightTransferId));
}

TEST_F(SubPicturePellarTest, DefaultButtons)
{
    // Installed before the page exists, so that the delayed changes of its edits wait for Advance
    // instead of real time.
    FakeUiTimers timers;
    UseModel(5);
    // Input 600 (Quarnet): the dynamic contrast's default is 0 whatever the mode's table says.
    CPellarDisplayDevice& display = AddShownDisplay(600, 301);
    KnowPictureValues(display);
    Page& page = ShowPage(display);
    CEditEx* contrast = page.Edit(Page::kDynamicContrastId);
    ASSERT_EQ(contrast->GetIntValue(), 3);
    ASSERT_NO_FATAL_FAILURE(ShowOnScreen(page));
    using quilvane::test::UserClick;
    // The default is 0 here while the display holds 3, so the press is visible in the edit. Edits
    // change at once, but EditCopy takes the value after the change delay, hence the Advance
    // before it is checked.
    ASSERT_TRUE(UserClick(page.Control(1324)));
    EXPECT_EQ(contrast->GetIntValue(), 0);
    ASSERT_TRUE(UserClick(page.Control(1316)));
    EXPECT_EQ(page.Edit(Page::kBacklightId)->GetIntValue(), 80);
    // The edit's delayed change stores the default like a typed value.
    timers.Advance(CEditEx::kChangeDelayMs);
    EXPECT_EQ(page.EditCopy().GetBackLight(), 80);
    EXPECT_EQ(page.EditCopy().GetDynamicContrast(), 0);

    // A picture mode without defaults leaves the controls as they are.
    page.ClearEditData();
    {
        const auto lock = display.Lock();
        // Values are held per picture mode, so after this switch KnowPictureValues has to run
        // again. The 80 and 0 stored by the first half were dropped with ClearEditData before it,
        // or HasEditData at the end would be true.
        display.SelectPictureMode(399);
    }
    KnowPictureValues(display);
    page.UpdateFromDevice();
    // Counting the presses keeps the test from passing with nothing pressed, as it would if the
    // buttons were hidden or disabled in this mode.
    int pressed = 0;
    for (int id = 1316; id <= 1328; ++id) {
        // The Quarnet input's dynamic contrast has its own default; a user presses only the
        // Default buttons the page shows and enables.
        QWidget* button = page.Control(id);
        if (id != 1324 && button != nullptr && button->isVisible() && button->isEnabled()) {
            EXPECT_TRUE(UserClick(button)) << id;
            ++pressed;
        }
    }
    EXPECT_GT(pressed, 5);
    // A default wrongly put into an edit would reach the edit data after the delay, so the time is
    // advanced before HasEditData is checked.
    timers.Advance(CEditEx::kChangeDelayMs);
    QCoreApplication::processEvents();
    EXPECT_EQ(page.Edit(Page::kBacklightId)->GetIntValue(), 50);
    EXPECT_EQ(Shown(Combo(page, Page::kGammaId)), 257);
    EXPECT_FALSE(page.HasEditData());
}

TEST_F(SubPicturePellarTest, WithAutoTransferOffTheColourTemperatureGoesAtOnceAndTheGammaWaits)
{
    UseModel(5);
    CPellarDisplayDevice& display = AddShownDisplay(301, 302);
    KnowPictureValues(display);
    Page& page = ShowPage(display);
    ASSERT_EQ(AutoTransfer.load(), 0);
    // With AutoTransfer at 0 the gamma is kept in the edit copy and no batch is made. It stays
    // pending while the colour temperature goes out below.
    ChooseItem(Combo(page, Page::kGammaId), 258);
    EXPECT_TRUE(m_sink.batches.empty());
    EXPECT_TRUE(page.HasEditData());
    EXPECT_EQ(page.EditCopy().GetGamma(), GammaType(258));

    ChooseItem(Combo(page, Page::kColorTemperatureId), 261);
    // One batch holds the colour temperature without the waiting gamma. The sink answers nothing,
    // so the page polls on the fake clock until it gives up.
    ASSERT_EQ(m_sink.batches.size(), 1U);
    EXPECT_TRUE(BatchHas(m_sink.batches[0], "TMP"));
    EXPECT_FALSE(BatchHas(m_sink.batches[0], "GMM"));
    // Nothing answered within the hundred polls: the page gave up without a message.
    EXPECT_GE(m_clock.TotalSlept(), 1000U);
    EXPECT_TRUE(m_boxes.shown.empty());
}

// A completion thread that never comes to rest.
class BusyCompletion : public BatchSink {
public:
    bool IsCompletionRunning() const override { return true; }
    bool IsCompletionIdle() const override { return false; }
    // Returns false at once and counts the call, so the test can compare the number of waits with
    // the page's limit without spending time.
    bool WaitUntilIdle(uint32_t) override
    {
        ++waits;
        return false;
    }
    int waits = 0;
};

TEST_F(SubPicturePellarTest, TheWaitForAnIdleCompletionThreadIsBounded)
{
    UseModel(5);
    CPellarDisplayDevice& display = AddShownDisplay(301, 302);
    KnowPictureValues(display);
    GetDisplayDeviceManager().SetCurrentDevice(&display);
    // The fixture's own panel sends to m_sink, so this test builds a panel around the busy sink by
    // hand. The sink is declared first because the panel refers to it and must be gone before it.
    BusyCompletion busy;
    CSubControlPanel panel(busy, nullptr);
    panel.messageBox = m_boxes.Box();
    panel.InitDialog();
    Page* page = nullptr;
    for (CSubPanelBase* candidate : panel.Pages()) {
        // Keeps the first page of the right type and passes over the rest; page stays null if
        // there is none, which the assert below catches.
        page = page != nullptr ? page : dynamic_cast<Page*>(candidate);
    }
    ASSERT_NE(page, nullptr);
    page->InitDialog();
    page->UpdateFromDevice();
    ChooseItem(Combo(*page, Page::kColorTemperatureId), 261);
    // The page asks kIdlePolls times and then drops the change: no batch is made. The pause flag
    // must be back at 0 as well, or giving up would leave the command manager paused.
    EXPECT_EQ(busy.waits, Page::kIdlePolls);
    EXPECT_TRUE(busy.batches.empty());
    EXPECT_EQ(GetDisplayCommandManager().GetPauseFlag(), 0);
    // The combo is back on the display's value.
    EXPECT_EQ(Shown(Combo(*page, Page::kColorTemperatureId)), 259);
}

TEST_F(SubPicturePellarTest, WhiteBalanceScales)
{
    // Stored gain is twice the shown value plus one: 100.5 gives 202, and the ends 0 and 255 give
    // 1 and 511. A stored gain thus starts at 1 and not at 0.
    EXPECT_EQ(Page::GainToStored(100.0F), 201);
    EXPECT_EQ(Page::GainToStored(100.5F), 202);
    EXPECT_EQ(Page::GainToStored(0.0F), 1);
    EXPECT_EQ(Page::GainToStored(255.0F), 511);
    // Stored offset is the shown value plus 127, so the range -127 to 128 maps onto 0 to 255 in
    // whole steps.
    EXPECT_EQ(Page::OffsetToStored(-127.0F), 0);
    EXPECT_EQ(Page::OffsetToStored(128.0F), 255);
    EXPECT_FLOAT_EQ(Page::GainToShown(2), 0.5F);
    EXPECT_FLOAT_EQ(Page::GainToShown(201), 100.0F);
    EXPECT_FLOAT_EQ(Page::OffsetToShown(0), -127.0F);
}

TEST_F(SubPicturePellarTest, TypedGainsRoundDownToHalvesAndLandInTheDisplaysColourTemperature)
{
    FakeUiTimers timers;
    UseModel(5);
    CPellarDisplayDevice& display = AddShownDisplay(301, 302, Page::kUser1ColorTemperature);
    KnowPictureValues(display);
    Page& page = ShowPage(display);
    CEditEx* red = page.Edit(Page::kGainRId);
    ASSERT_TRUE(red->isEnabled());
    EXPECT_EQ(red->text(), "100.0");
    // A typed gain is cut down to the half step below: 100.3 becomes 100.0 and is stored as 201,
    // 100.7 becomes 100.5 and is stored as 202. The text is corrected at once, the stored value
    // follows after the delay.
    const struct {
        const char* typed;
        const char* shown;
        int stored;
    } cases[] = {{"100.3", "100.0", 201}, {"100.7", "100.5", 202}, {"0.0", "0.0", 1}, {"255.0", "255.0", 511}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        red->setText(c.typed);
        EXPECT_EQ(red->text(), c.shown);
        timers.Advance(CEditEx::kChangeDelayMs);
        EXPECT_EQ(page.EditCopy().GetGainR(), c.stored);
        // The edit copy must carry the colour temperature along with the gain, since a gain
        // belongs to one colour temperature and would otherwise have no place to go.
        EXPECT_EQ(page.EditCopy().GetColorTemperature(), Page::kUser1ColorTemperature);
    }
    CEditEx* offset = page.Edit(Page::kOffsetRId);
    for (const auto& [typed, stored] : {std::pair{"-127", 0}, std::pair{"128", 255}}) {
        offset->setText(typed);
        timers.Advance(CEditEx::kChangeDelayMs);
        EXPECT_EQ(page.EditCopy().GetOffsetR(), stored) << typed;
    }
    // One press of a gain spin moves half a step, an offset spin a whole one.
    red->SetValue(10.0F, 0);
    page.ControlAs<CSpinButtonCtrl>(Page::kGainRSpinId)->Step(1);
    EXPECT_EQ(red->text(), "10.5");
    // Three half steps down from 10.5 give 9.0. The offset below moves from 5 to 6 and is shown
    // without a decimal.
    page.ControlAs<CSpinButtonCtrl>(Page::kGainRSpinId)->Step(-3);
    EXPECT_EQ(red->text(), "9.0");
    offset->SetValue(5.0F, 0);
    page.ControlAs<CSpinButtonCtrl>(Page::kOffsetRSpinId)->Step(1);
    EXPECT_EQ(offset->text(), "6");
}

TEST_F(SubPicturePellarTest, PresetColourTemperaturesNeedEnableEditing)
{
    UseModel(5);
    CPellarDisplayDevice& display = AddShownDisplay(301, 302, 259);
    KnowPictureValues(display);
    Page& page = ShowPage(display);
    // The gains of the preset 259 are known, so they are locked because editing is not enabled,
    // and not for want of a value.
    EXPECT_FALSE(Enabled(page, Page::kGainRId));
    EXPECT_FALSE(Enabled(page, Page::kOffsetBId));
    EXPECT_FALSE(Enabled(page, Page::kRetouchId));
    EXPECT_TRUE(Hidden(page, Page::kApplyOtherWbId));
    EXPECT_FALSE(Hidden(page, Page::kEnableEditingId));

    // Ticking with pending edits asks first; No leaves the box as it was.
    ChooseItem(Combo(page, Page::kGammaId), 258);
    auto* check = page.ControlAs<QCheckBox>(Page::kEnableEditingId);
    // The queued answer serves the first question; with the queue empty, the next click gets Yes.
    // Yes also throws away the pending gamma, which is why HasEditData is false afterwards.
    m_boxes.answers = {IDNO};
    check->click();
    EXPECT_EQ(m_boxes.shown.back(), "Question.ClearEditData");
    EXPECT_FALSE(check->isChecked());
    EXPECT_FALSE(page.EditingEnabled());
    check->click();  // Yes
    EXPECT_TRUE(page.EditingEnabled());
    EXPECT_FALSE(page.HasEditData());
    EXPECT_TRUE(Enabled(page, Page::kGainRId));
    EXPECT_TRUE(Enabled(page, Page::kRetouchId));

    // User colour temperatures: the copy button instead of the note and the box.
    {
        const auto lock = display.Lock();
        display.SetColorTemperature(Page::kUser2ColorTemperature);
        // Red gain alone is stored under User2, which shows that each white-balance edit is
        // enabled by its own value: red is open while green stays locked.
        display.SetGainR(3);
    }
    page.UpdateFromDevice();
    EXPECT_FALSE(Hidden(page, Page::kApplyOtherWbId));
    EXPECT_TRUE(Hidden(page, Page::kEnableEditingId));
    EXPECT_TRUE(Hidden(page, Page::kWhiteBalanceNoteId));
    // The other white-balance values of User2 are unknown.
    EXPECT_TRUE(Enabled(page, Page::kGainRId));
    EXPECT_FALSE(Enabled(page, Page::kGainGId));
}

class SubPicturePellarOfflineTest : public SubPicturePellarTest {
protected:
    // Offline, a set command ends in the display's cache, so these tests read the result of a
    // transfer from the device objects, without any network.
    ScopedAppValue m_offline{ConnectionMode, kConnectionModeOffline};
};

TEST_F(SubPicturePellarOfflineTest, TheWhiteBalanceTransferNeedsOneInputPictureModeAndColourTemperature)
{
    UseModel(5);
    CPellarDisplayDevice& current = AddShownDisplay(301, 302, Page::kUser1ColorTemperature);
    KnowPictureValues(current);
    CPellarDisplayDevice& other = AddShownDisplay(302, 302, Page::kUser1ColorTemperature, 2);
    current.SetSelected(true);
    other.SetSelected(true);
    Page& page = ShowPage(current);
    // The value is left waiting on purpose. A refused transfer must not store it, so the red gain
    // stays 201; the accepted transfer further down must pick it up without waiting for the timer.
    page.Edit(Page::kGainRId)->setText("20.5");  // its timer has not fired

    page.ControlAs<QPushButton>(Page::kWhiteBalanceTransferId)->click();
    ASSERT_EQ(m_boxes.shown.size(), 1U);
    EXPECT_EQ(m_boxes.shown[0], "Error.Pellar.WhiteBalanceTransfer");
    EXPECT_EQ(current.GetGainR(), 201);
    EXPECT_FALSE(other.GetGainR());

    // Same input: both displays take what the edits show.
    {
        const auto lock = other.Lock();
        other.SelectInput(301);
        other.SelectPictureMode(302);
        other.SetColorTemperature(Page::kUser1ColorTemperature);
    }
    page.ControlAs<QPushButton>(Page::kWhiteBalanceTransferId)->click();
    EXPECT_EQ(m_boxes.shown.size(), 1U);
    // The pending 20.5 is stored as 20.5 * 2 + 1 = 42 on both displays. The blue offset of 255 was
    // not typed but comes from the edit showing the current display's own value, so the whole set
    // is sent.
    EXPECT_EQ(current.GetGainR(), 42);
    EXPECT_EQ(other.GetGainR(), 42);
    EXPECT_EQ(other.GetOffsetB(), 255);
    EXPECT_EQ(GetDisplayCommandManager().GetPauseFlag(), 0);
}

TEST_F(SubPicturePellarOfflineTest, TheWhiteBalanceTransferRefusesWhileTheCurrentDisplaysKeysAreUnknown)
{
    UseModel(5);
    CPellarDisplayDevice& current = AddShownDisplay(301, 302, Page::kUser1ColorTemperature);
    KnowPictureValues(current);
    // A checked display with no known input, picture mode or colour temperature either: the
    // comparison of two unknowns must not let the values through.
    auto& other = static_cast<CPellarDisplayDevice&>(*AddDevice(2));
    other.SetSelected(true);
    Page& page = ShowPage(current);
    {
        const auto lock = current.Lock();
        current.ClearAllSettings();
    }
    // The page is not refreshed after the clearing: the Transfer button stays as it was.
    ASSERT_NO_FATAL_FAILURE(ShowOnScreen(page));
    ASSERT_TRUE(quilvane::test::UserClick(page.Control(Page::kWhiteBalanceTransferId)));
    ASSERT_EQ(m_boxes.shown.size(), 1U);
    EXPECT_EQ(m_boxes.shown[0], "Error.Pellar.WhiteBalanceTransfer");
    EXPECT_FALSE(other.GetGainR());
}

TEST_F(SubPicturePellarOfflineTest, TransfersReachEveryCheckedDisplayAndLeaveTheEdits)
{
    UseModel(25);
    ASSERT_EQ(AutoTransfer.load(), 0);
    CPellarDisplayDevice& current = AddShownDisplay(301, 302);
    KnowPictureValues(current);
    {
        const auto lock = current.Lock();
        current.SetAmbientLightSensor(0);
    }
    CPellarDisplayDevice& second = AddShownDisplay(301, 302, 259, 2);
    CPellarDisplayDevice& third = AddShownDisplay(301, 302, 259, 3);
    current.SetSelected(true);
    // The second display stays unchecked and serves as the control: whatever is transferred must
    // leave it without a value.
    third.SetSelected(true);
    Page& page = ShowPage(current);
    auto* sensor = Combo(page, Page::kAmbientLightSensorId);
    // Setting the index from code shows the entry without recording an edit, unlike ChooseItem,
    // which acts as the user. The transfer must therefore take the value from the list itself.
    sensor->setCurrentIndex(sensor->findData(QVariant::fromValue<qint64>(3)));
    page.ControlAs<QPushButton>(Page::kAmbientLightTransferId)->click();
    EXPECT_EQ(third.GetAmbientLightSensor(), 3);
    EXPECT_FALSE(second.GetAmbientLightSensor());
    EXPECT_FALSE(page.EditCopy().GetAmbientLightSensor());

    // This time the choice is recorded as a pending edit, and the transfer removes it again, so
    // the same value is not left waiting to be sent once more.
    ChooseItem(Combo(page, Page::kDynamicBacklightId), 1);
    EXPECT_TRUE(page.EditCopy().GetDynamicBacklight());
    page.ControlAs<QPushButton>(Page::kDynamicBacklightTransferId)->click();
    EXPECT_EQ(third.GetDynamicBacklight(), 1);
    EXPECT_FALSE(second.GetDynamicBacklight());
    EXPECT_FALSE(page.EditCopy().GetDynamicBacklight());
}

TEST_F(SubPicturePellarOfflineTest, LocalDimmingOffAsksFirstAndBeamtagOffSendsOnlyTheFunction)
{
    ScopedAppValue service{ServiceMode, 1};
    UseModel(10);
    CPellarDisplayDevice& current = AddShownDisplay(301, 302);
    KnowPictureValues(current);
    current.SetLocalDimmingState(1);  // the display holds it on
    CPellarDisplayDevice& other = AddShownDisplay(301, 302, 259, 2);
    other.SetSelected(true);
    Page& page = ShowPage(current);
    auto* on = page.ControlAs<QRadioButton>(Page::kLocalDimmingOnId);
    auto* off = page.ControlAs<QRadioButton>(Page::kLocalDimmingOffId);
    ASSERT_TRUE(on->isChecked());
    // Answering No must put both radio buttons back as well, since the click has already moved the
    // mark to Off by the time the question is asked.
    m_boxes.answers = {IDNO};
    off->click();
    EXPECT_EQ(m_boxes.shown.back(), "Question.LocalDimmingOFF");
    EXPECT_TRUE(on->isChecked());
    EXPECT_FALSE(off->isChecked());
    EXPECT_FALSE(page.HasEditData());
    off->click();  // Yes
    EXPECT_EQ(page.EditCopy().GetLocalDimmingState(), 0);
    // The transfer of Off asks its own question, even though the edit was confirmed before. No
    // leaves the checked display without a value; Yes sends 0 and drops the pending edit.
    m_boxes.answers = {IDNO};
    page.ControlAs<QPushButton>(Page::kLocalDimmingTransferId)->click();
    EXPECT_FALSE(other.GetLocalDimmingState());
    page.ControlAs<QPushButton>(Page::kLocalDimmingTransferId)->click();  // Yes
    EXPECT_EQ(other.GetLocalDimmingState(), 0);
    EXPECT_FALSE(page.EditCopy().GetLocalDimmingState());

    UseModel(9);
    ClearDevices();
    CPellarDisplayDevice& shown = AddShownDisplay(301, 302);
    KnowPictureValues(shown);
    CPellarDisplayDevice& checked = AddShownDisplay(301, 302, 259, 2);
    checked.SetSelected(true);
    Page& beamtag = ShowPage(shown);
    // Sets a list by code without recording an edit. The code must exist in the list, as findData
    // returns -1 otherwise and the list would show nothing.
    const auto select = [&](int id, int code) {
        QComboBox* combo = Combo(beamtag, id);
        combo->setCurrentIndex(combo->findData(QVariant::fromValue<qint64>(code)));
    };
    select(Page::kBeamtagFunctionId, 0);
    // The backlight level 1 is selected throughout. With function 0 the transfer leaves it out and
    // the checked display's level stays unknown; with function 2 the same selection is sent along.
    select(Page::kBeamtagBacklightId, 1);
    beamtag.ControlAs<QPushButton>(Page::kBeamtagTransferId)->click();
    EXPECT_EQ(checked.GetBeamtagFunction(), 0);
    EXPECT_FALSE(checked.GetBeamtagBacklight());
    select(Page::kBeamtagFunctionId, 2);
    beamtag.ControlAs<QPushButton>(Page::kBeamtagTransferId)->click();
    EXPECT_EQ(checked.GetBeamtagFunction(), 2);
    EXPECT_EQ(checked.GetBeamtagBacklight(), 1);
}

}  // namespace
