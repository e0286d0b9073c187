// The position group of the second-generation other page: which sizes the over scan and the 1:1
// pixel mode leave editable, the tiling rule of model type 4, Default on the enabled edits only,
// and against a simulated display on loopback (blocks 127.0.93.x and 127.0.96.x) the auto setup
// with its poll on the fake clock and the re-read that over scan on needs for unknown sizes.

#include "platform/clock.h"
#include "tests/programtimeclock.h"
#include "tests/view/common/fakeuitimers.h"
#include "tests/view/settings/settingspagetestsupport.h"
#include "tests/view/simwallsupport.h"
#include "view/common/editex.h"

#include <QPushButton>

#include <climits>

namespace {

constexpr int kOtherTab = 2;  // model group 4: picture, colour matching, other, remote

class SubOtherPellarPositionTest : public SettingsPageTest {};

}  // namespace

TEST_F(SubOtherPellarPositionTest, OverScanOffAndOneToOneOnLockTheSizes)
{
    CPellarDisplayDevice& display = AddCurrentDisplay();
    KnowGeometry(display);
    CSubOtherPellarPanel& page = ShowOtherPage();
    QWidget* hSize = page.Edit(CSubOtherPellarPanel::kHSizeId);
    QWidget* vSize = page.Edit(CSubOtherPellarPanel::kVSizeId);
    EXPECT_TRUE(hSize->isEnabled());
    ChooseItem(Combo(page, 1027), 0);
    EXPECT_EQ(page.EditCopy().GetOverScan(), 0);
    EXPECT_FALSE(hSize->isEnabled());
    EXPECT_FALSE(vSize->isEnabled());
    EXPECT_TRUE(page.Edit(CSubOtherPellarPanel::kHPositionId)->isEnabled());
    ChooseItem(Combo(page, 1027), 1);
    EXPECT_TRUE(hSize->isEnabled());
    EXPECT_TRUE(vSize->isEnabled());
    // 1:1 locks them whatever the over scan says.
    ChooseItem(Combo(page, 1026), 1);
    EXPECT_EQ(page.EditCopy().Get11PixelMode(), 1);
    EXPECT_FALSE(hSize->isEnabled());
    EXPECT_FALSE(vSize->isEnabled());
}

TEST_F(SubOtherPellarPositionTest, OnModelType4TilingLocksOneToOneAndOverScanExceptOnThePcInput)
{
    const ScopedModelType model(4);
    constexpr int kPcInput = 105;
    tagTilingInfo tiling;
    tiling.enable = 1;
    const struct {
        int input;
        int tilingEnable;
        bool locked;
    } cases[] = {{0, 1, true}, {kPcInput, 1, false}, {0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input << " " << c.tilingEnable);
        m_panel.reset();
        ClearDevices();
        CPellarDisplayDevice& display = AddCurrentDisplay();
        KnowGeometry(display);
        display.SelectInput(c.input != 0 ? c.input : GetFirstInputCode());
        ASSERT_EQ(c.input == kPcInput, display.GetCurrentInput()->code == kPcInput);
        tiling.enable = c.tilingEnable;
        display.SetTilingInfo(&tiling);
        CSubOtherPellarPanel& page = ShowOtherPage();
        EXPECT_EQ(page.Control(1026)->isEnabled(), !c.locked);
        EXPECT_EQ(page.Control(1027)->isEnabled(), !c.locked);
        // Locked combos leave the sizes to themselves: over scan on and 1:1 off keep them open.
        EXPECT_TRUE(page.Edit(CSubOtherPellarPanel::kHSizeId)->isEnabled());
    }
    // Only the over scan known: the rule locks it; the 1:1 combo is disabled as unknown.
    m_panel.reset();
    ClearDevices();
    CPellarDisplayDevice& display = AddCurrentDisplay();
    display.SetOverScan(1);
    tiling.enable = 1;
    display.SetTilingInfo(&tiling);
    CSubOtherPellarPanel& page = ShowOtherPage();
    EXPECT_FALSE(page.Control(1026)->isEnabled());
    EXPECT_FALSE(page.Control(1027)->isEnabled());
}

TEST_F(SubOtherPellarPositionTest, DefaultZeroesOnlyTheEnabledPositionsAndSizesThroughTheChangePath)
{
    FakeUiTimers timers;
    const ScopedAutoTransfer on(1);
    CPellarDisplayDevice& display = AddCurrentDisplay();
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
    EXPECT_EQ(m_sink.batches.size(), 3U);
    EXPECT_EQ(page.EditCopy().GetHorizontalPosition(), 0);
    EXPECT_EQ(page.EditCopy().GetVerticalPosition(), 0);
    EXPECT_EQ(page.EditCopy().GetHorizontalSize(), 0);
    EXPECT_FALSE(page.EditCopy().GetVerticalSize());
    EXPECT_FALSE(page.EditCopy().GetClockPhase());
}

TEST_F(SubOtherPellarPositionTest, ValuesOutsideTheRangeAreNotStored)
{
    CPellarDisplayDevice& display = AddCurrentDisplay();
    KnowGeometry(display);
    CSubOtherPellarPanel& page = ShowOtherPage();
    CPellarDisplayDevice& copy = page.EditCopy();
    copy.SetHorizontalPosition(150);
    copy.SetClockPhase(31);
    copy.SetDotClock(-6);
    EXPECT_FALSE(copy.GetHorizontalPosition());
    EXPECT_FALSE(copy.GetClockPhase());
    EXPECT_FALSE(copy.GetDotClock());
    CEditEx* hPos = page.Edit(CSubOtherPellarPanel::kHPositionId);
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
        ASSERT_NO_FATAL_FAILURE(StartSimWall(m_wall, ModelType.load(), 1, m_address));
        CDisplayDeviceManager& devices = GetDisplayDeviceManager();
        devices.SetCurrentDevice(devices.GetDeviceAt(0));
    }
    void TearDown() override
    {
        m_panel.reset();
        ClearDevices();
        m_wall->Stop();
        SettingsPageTest::TearDown();
    }
    CSimDisplay& Sim() { return m_wall->Display(0); }
    static int RunJob() { return CSubOtherPellarPanel::AutoSetupJob(GetDisplayDeviceManager().AcquireCurrentDevice()); }

    const char* m_address = "127.0.93.1";
    ScopedConnectionMode m_lan{kConnectionModeLan};
    // The display answers every question: only the page's own pauses pass on the clock, not the
    // time a loaded machine takes to deliver the answers.
    FakeClock m_clock;
    ProgramTimeClock m_programTime{m_clock};
    ScopedClock m_scopedClock{m_programTime};
    std::unique_ptr<CSimDisplayWall> m_wall;
};

}  // namespace

TEST_F(AutoSetupLoopbackTest, ThePollEndsWithTheDisplaysAnswerOrAtTheBound)
{
    // "NW" twice, then "OK": two pauses of 100 ms.
    EXPECT_EQ(RunJob(), 0);
    EXPECT_EQ(m_clock.TotalSlept(), 200U);

    Sim().UpdateState([](SimDisplayState& s) { s.autoSetupBusyWord = "NG"; });
    EXPECT_EQ(RunJob(), -2);

    // A display that answers "OF" for ever is given up after 30 s of polling.
    Sim().UpdateState([](SimDisplayState& s) {
        s.autoSetupBusyWord = "OF";
        s.autoSetupPolls = INT_MAX;
    });
    const uint64_t before = m_clock.TotalSlept();
    EXPECT_EQ(RunJob(), -2);
    const uint64_t slept = m_clock.TotalSlept() - before;
    EXPECT_GE(slept, CSubOtherPellarPanel::kAutoSetupBoundMs);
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
    button->click();
    Sim().SetTextHandler("DGE", [](SimDisplayState&, const SimTextRequest&) {
        SimTextResult refused;
        refused.error = "ERR1";
        return refused;
    });
    button->click();
    EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Error.FailedAutoSetup", "Error.InvalidAutoSetup"}));
}

namespace {

class OverScanLoopbackTest : public AutoSetupLoopbackTest {
protected:
    OverScanLoopbackTest() { m_address = "127.0.96.40"; }

    static std::vector<std::string> Frames(CSimDisplay& sim)
    {
        std::vector<std::string> frames;
        for (const std::vector<uint8_t>& request : sim.Received()) {
            frames.emplace_back(request.begin(), request.end());
        }
        return frames;
    }
    static bool Has(const std::string& frame, const char* text) { return frame.find(text) != std::string::npos; }
};

}  // namespace

TEST_F(OverScanLoopbackTest, OverScanOnWithUnknownSizesReadsTheGroupFirstAndThenClearsTheMenu)
{
    auto& display = static_cast<CPellarDisplayDevice&>(*GetDisplayDeviceManager().GetCurrentDevice());
    display.SetHorizontalPosition(5);
    display.SetVerticalPosition(6);
    display.Set11PixelMode(0);
    display.SetOverScan(0);
    CSubOtherPellarPanel& page = MakePage();
    m_panel->SelectTabAsUser(kOtherTab);
    page.UpdateFromDevice();
    ASSERT_FALSE(page.Edit(CSubOtherPellarPanel::kHSizeId)->isEnabled());

    // Off, and on with the sizes known, send nothing themselves (AutoTransfer is off).
    Sim().ClearReceived();
    ChooseItem(Combo(page, 1027), 0);
    EXPECT_TRUE(Sim().Received().empty());

    ChooseItem(Combo(page, 1027), 1);
    const std::vector<std::string> frames = Frames(Sim());
    ASSERT_GE(frames.size(), 2U);
    EXPECT_TRUE(Has(frames.back(), "VDO")) << frames.back();
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        EXPECT_FALSE(Has(frames[i], "VDO")) << i << " " << frames[i];
    }
    // The whole group was forgotten and read again, so the sizes are known and editable now.
    EXPECT_TRUE(display.GetHorizontalSize());
    EXPECT_TRUE(display.GetVerticalSize());
    EXPECT_TRUE(display.GetHorizontalPosition());
    EXPECT_TRUE(page.Edit(CSubOtherPellarPanel::kHSizeId)->isEnabled());
    EXPECT_TRUE(page.Edit(CSubOtherPellarPanel::kVSizeId)->isEnabled());

    Sim().ClearReceived();
    ChooseItem(Combo(page, 1027), 0);
    ChooseItem(Combo(page, 1027), 1);
    EXPECT_TRUE(Sim().Received().empty());
}
