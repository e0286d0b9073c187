// The position group of the second-generation other page: which sizes the over scan and the 1:1
// pixel mode leave editable, Default on the enabled edits only, and the auto setup against a
// simulated display on loopback (block 127.0.93.x), its poll on the fake clock.

#include "model/cachemanager.h"
#include "platform/clock.h"
#include "sim/simdisplaywall.h"
#include "tests/view/common/fakeuitimers.h"
#include "tests/view/settingspagetestsupport.h"
#include "view/common/editex.h"

#include <QPushButton>

#include <climits>

namespace {

constexpr int kOtherTab = 2;  // model group 4: picture, colour matching, other, remote

class SubOtherPellarPositionTest : public SettingsPageTest {
protected:
    // Gives the positions and sizes known values, because an edit whose value was never read stays
    // disabled. 1:1 off with over scan on is the one combination here that leaves the sizes
    // editable, so each lock seen later comes from the test's own choice. The tests call it before
    // the page is shown.
    static void KnowGeometry(CPellarDisplayDevice& display)
    {
        display.SetHorizontalPosition(5);
        display.SetVerticalPosition(6);
        display.SetHorizontalSize(7);
        display.SetVerticalSize(8);
        display.Set11PixelMode(0);
        display.SetOverScan(1);
    }
};

}  // namespace

TEST_F(SubOtherPellarPositionTest, OverScanOffAndOneToOneOnLockTheSizes)
{
    CPellarDisplayDevice& display = AddCurrentDisplay();
    KnowGeometry(display);
    CSubOtherPellarPanel& page = ShowOtherPage();
    QWidget* hSize = page.Edit(CSubOtherPellarPanel::kHSizeId);
    QWidget* vSize = page.Edit(CSubOtherPellarPanel::kVSizeId);
    EXPECT_TRUE(hSize->isEnabled());
    Choose(Combo(page, 1027), 0);
    EXPECT_EQ(page.EditCopy().GetOverScan(), 0);
    EXPECT_FALSE(hSize->isEnabled());
    EXPECT_FALSE(vSize->isEnabled());
    // The lock covers the sizes only; a position can still be moved with over scan off.
    EXPECT_TRUE(page.Edit(CSubOtherPellarPanel::kHPositionId)->isEnabled());
    // Over scan goes back to 1 so that the next lock can only come from the 1:1 mode.
    Choose(Combo(page, 1027), 1);
    EXPECT_TRUE(hSize->isEnabled());
    EXPECT_TRUE(vSize->isEnabled());
    // 1:1 locks them whatever the over scan says.
    Choose(Combo(page, 1026), 1);
    EXPECT_EQ(page.EditCopy().Get11PixelMode(), 1);
    EXPECT_FALSE(hSize->isEnabled());
    EXPECT_FALSE(vSize->isEnabled());
}

TEST_F(SubOtherPellarPositionTest, DefaultZeroesOnlyTheEnabledPositionsAndSizesThroughTheChangePath)
{
    // The edits report through delayed timers; with fake ones the test decides when that delay has
    // passed.
    FakeUiTimers timers;
    const ScopedAutoTransfer on(1);
    CPellarDisplayDevice& display = AddCurrentDisplay();
    // The vertical size is left unset on purpose, which gives Default one disabled edit to pass
    // over.
    display.SetHorizontalPosition(5);
    display.SetVerticalPosition(6);
    display.SetHorizontalSize(7);
    display.SetClockPhase(9);
    display.SetOverScan(1);
    CSubOtherPellarPanel& page = ShowOtherPage();
    ASSERT_FALSE(page.Edit(CSubOtherPellarPanel::kVSizeId)->isEnabled());  // no V size read
    page.ControlAs<QPushButton>(1225)->click();
    EXPECT_TRUE(m_sink.batches.empty());  // each edit reports its change a moment later
    timers.Advance(1000);
    // One batch for each enabled edit: horizontal position, vertical position and horizontal size.
    EXPECT_EQ(m_sink.batches.size(), 3U);
    EXPECT_EQ(page.EditCopy().GetHorizontalPosition(), 0);
    EXPECT_EQ(page.EditCopy().GetVerticalPosition(), 0);
    EXPECT_EQ(page.EditCopy().GetHorizontalSize(), 0);
    // The skipped size stays empty instead of becoming 0. The phase is 9 on the display yet empty
    // in the copy, so Default did not write it either.
    EXPECT_FALSE(page.EditCopy().GetVerticalSize());
    EXPECT_FALSE(page.EditCopy().GetClockPhase());
}

TEST_F(SubOtherPellarPositionTest, ValuesOutsideTheRangeAreNotStored)
{
    CPellarDisplayDevice& display = AddCurrentDisplay();
    KnowGeometry(display);
    CSubOtherPellarPanel& page = ShowOtherPage();
    CPellarDisplayDevice& copy = page.EditCopy();
    // 150 lies above the limit of 100, 31 is one above 30 and -6 is one below -5. Each is dropped,
    // not clamped, so the getters stay empty.
    copy.SetHorizontalPosition(150);
    copy.SetClockPhase(31);
    copy.SetDotClock(-6);
    EXPECT_FALSE(copy.GetHorizontalPosition());
    EXPECT_FALSE(copy.GetClockPhase());
    EXPECT_FALSE(copy.GetDotClock());
    CEditEx* hPos = page.Edit(CSubOtherPellarPanel::kHPositionId);
    // The edits carry the same limits as the setters, so what can be typed and what can be stored
    // agree.
    EXPECT_EQ(hPos->maximum, 100.0F);
    EXPECT_EQ(page.Edit(CSubOtherPellarPanel::kClockPhaseId)->maximum, 30.0F);
    EXPECT_EQ(page.Edit(CSubOtherPellarPanel::kDotClockId)->minimum, -5.0F);
}

namespace {

class AutoSetupLoopbackTest : public SettingsPageTest {
protected:
    void SetUp() override
    {
        SettingsPageTest::SetUp();
        SimWallConfig config;
        config.modelType = ModelType.load();
        config.count = 1;
        config.firstAddress = "127.0.93.1";
        config.port = 0;
        config.udpPort = -1;
        m_wall = std::make_unique<CSimDisplayWall>(config);
        std::string error;
        ASSERT_TRUE(m_wall->Start(error)) << error;
        GetCacheManager();
        CDisplayDeviceManager& devices = GetDisplayDeviceManager();
        std::unique_ptr<CDisplayDevice> device = devices.CreateDevice(ModelType.load());
        ConnectionSettings settings;
        settings.SetLan(m_wall->Endpoint(0).Address(), m_wall->Endpoint(0).Port(), "", "", 1000);
        ASSERT_EQ(device->OpenLan(settings), 0);
        device->SetDisplayId(1);
        device->SelectInput(GetFirstInputCode());
        // The pointer is taken before the move empties the unique_ptr; the manager owns the device
        // from then on.
        CDisplayDevice* raw = device.get();
        devices.AppendDevice(std::move(device));
        // RunJob and the page's button both work on the current device, so one has to be set.
        devices.SetCurrentDevice(raw);
    }
    void TearDown() override
    {
        // The panel goes first because its pages work on the devices, and the devices go before
        // the wall they are connected to.
        m_panel.reset();
        ClearDevices();
        m_wall->Stop();
        SettingsPageTest::TearDown();
    }
    CSimDisplay& Sim() { return m_wall->Display(0); }
    // Runs the job directly on the test's thread, without the button or the wait dialog, so its
    // return code can be checked.
    static int RunJob() { return CSubOtherPellarPanel::AutoSetupJob(GetDisplayDeviceManager().AcquireCurrentDevice()); }

    ScopedConnectionMode m_lan{kConnectionModeLan};
    // Has to stand before the scoped clock, which is built from it and has to be destroyed before
    // it.
    FakeClock m_clock;
    ScopedClock m_scopedClock{m_clock};
    std::unique_ptr<CSimDisplayWall> m_wall;
};

}  // namespace

// The job returns 0 when the display reports success, -2 when it reports failure or the bound is
// reached, and -1 when the display refuses to start.
TEST_F(AutoSetupLoopbackTest, ThePollEndsWithTheDisplaysAnswerOrAtTheBound)
{
    // "NW" twice, then "OK": two pauses of 100 ms (a loaded machine may charge a reply wait's
    // 10 ms slice to the clock as well, never another pause).
    EXPECT_EQ(RunJob(), 0);
    EXPECT_GE(m_clock.TotalSlept(), 200U);
    EXPECT_LT(m_clock.TotalSlept(), 300U);

    Sim().UpdateState([](SimDisplayState& s) { s.autoSetupBusyWord = "NG"; });
    EXPECT_EQ(RunJob(), -2);

    // A display that answers "OF" for ever is given up after 30 s of polling.
    Sim().UpdateState([](SimDisplayState& s) {
        s.autoSetupBusyWord = "OF";
        // Keeps the busy answer from running out, so only the time bound can end the poll.
        s.autoSetupPolls = INT_MAX;
    });
    // The fake clock adds up over all runs, so the earlier pauses are subtracted.
    const uint64_t before = m_clock.TotalSlept();
    EXPECT_EQ(RunJob(), -2);
    const uint64_t slept = m_clock.TotalSlept() - before;
    EXPECT_GE(slept, CSubOtherPellarPanel::kAutoSetupBoundMs);
    // One further pause of 100 ms is allowed, since the bound may be noticed only after a pause:
    // 30000 to 30100 ms pass.
    EXPECT_LE(slept, CSubOtherPellarPanel::kAutoSetupBoundMs + 100);

    // A display that refuses to start it.
    Sim().SetTextHandler("DGE", [](SimDisplayState&, const SimTextRequest&) {
        SimTextResult refused;
        refused.error = "ERR1";
        return refused;
    });
    EXPECT_EQ(RunJob(), -1);
}

TEST_F(AutoSetupLoopbackTest, TheButtonRunsItInTheWaitDialogAndNamesTheFailure)
{
    CSubOtherPellarPanel& page = MakePage();
    m_panel->SelectTabAsUser(kOtherTab);
    auto* button = page.ControlAs<QPushButton>(1141);
    button->click();
    EXPECT_TRUE(m_boxes.shown.empty());  // success shows nothing

    Sim().UpdateState([](SimDisplayState& s) {
        s.autoSetupBusyWord = "OF";
        s.autoSetupPolls = INT_MAX;
    });
    // The 30 s of polling pass on the fake clock, so the click does not hold up the run for that
    // long.
    button->click();
    Sim().SetTextHandler("DGE", [](SimDisplayState&, const SimTextRequest&) {
        SimTextResult refused;
        refused.error = "ERR1";
        return refused;
    });
    button->click();
    // The order tells the cases apart: the poll that ran out gives the first name, the refused
    // start the second. Two entries for three clicks confirm that the successful one stayed
    // silent.
    EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Error.FailedAutoSetup", "Error.InvalidAutoSetup"}));
}
