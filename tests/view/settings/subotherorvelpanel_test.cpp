// The first-generation other-settings page over a command sink: which controls the input and
// the tiling leave usable, what each change queues (by the display's command bytes), the steps a
// left edit snaps to, and the auto setup's refresh after its wait.

#include "control/binaryframe.h"
#include "platform/clock.h"
#include "tests/view/settings/orvelpagetestsupport.h"
#include "view/settings/subotherorvelpanel.h"

#include <QComboBox>
#include <QPushButton>
#include <QThread>

#include <set>

namespace {

using Page = CSubOtherOrvelPanel;

class SubOtherOrvelPanelTest : public OrvelPageTest {
protected:
    COrvelDisplayDevice& AddKnownDisplay(int input)
    {
        COrvelDisplayDevice& display = AddCurrentDisplay(input, 4);
        display.SetHPosition(40);
        display.SetVPosition(60);
        display.SetZoomMode(1);
        display.SetVolume(30);
        display.SetTreble(10);
        display.SetBass(33);
        display.SetRemoteControlLock(0);
        display.SetConsoleButtonLock(0);
        display.SetInitialInput(3);
        return display;
    }

};

}  // namespace

TEST(SubOtherOrvelSnap, LeftEditsShowOnlyTheStepsTheDisplayHas)
{
    EXPECT_EQ(Page::SnapVPosition(3), 2);
    EXPECT_EQ(Page::SnapVPosition(49), 48);
    EXPECT_EQ(Page::SnapVPosition(100), 100);
    EXPECT_EQ(Page::SnapVPosition(30), 29);
    EXPECT_EQ(Page::SnapVPosition(53), 52);
    EXPECT_EQ(Page::SnapTrebleBass(20), 16);
    EXPECT_EQ(Page::SnapTrebleBass(24), 16);
    EXPECT_EQ(Page::SnapTrebleBass(99), 91);
    EXPECT_EQ(Page::SnapTrebleBass(100), 100);
    std::set<int> positions;
    std::set<int> tones;
    for (int value = 0; value <= 100; ++value) {
        positions.insert(Page::SnapVPosition(value));
        tones.insert(Page::SnapTrebleBass(value));
        // A snapped value is a fixed point: leaving the edit again changes nothing.
        EXPECT_EQ(Page::SnapVPosition(Page::SnapVPosition(value)), Page::SnapVPosition(value)) << value;
    }
    EXPECT_EQ(positions.size(), 75U);
    EXPECT_EQ(tones, (std::set<int>{0, 8, 16, 25, 33, 41, 50, 58, 66, 75, 83, 91, 100}));
}

TEST_F(SubOtherOrvelPanelTest, InputAndTilingDecideWhatCanBeUsed)
{
    struct Case {
        int input;
        bool tiling;
        bool positions;
        bool autoSetup;
        bool zoom;
    };
    const Case cases[] = {
        {3, false, true, true, true},    // PC
        {3, true, true, false, false},   // PC on a tiled wall
        {4, false, false, false, true},  // HDMI
        {5, true, false, false, false},  // DVI, tiled
        {1, false, false, false, true},  // video
    };
    COrvelDisplayDevice& display = AddKnownDisplay(3);
    Page& page = MakePage<Page>();
    for (const Case& c : cases) {
        display.SelectInput(c.input);
        tagTilingInfo tiling;
        tiling.enable = c.tiling ? 1 : 0;
        display.SetTilingInfo(&tiling);
        page.UpdateFromDevice();
        const std::string where = "input " + std::to_string(c.input) + (c.tiling ? " tiled" : "");
        for (int id : {Page::kHPositionId, Page::kHPositionSpinId, Page::kVPositionId, Page::kVPositionSpinId}) {
            EXPECT_EQ(page.Control(id)->isEnabled(), c.positions) << where << " control " << id;
        }
        EXPECT_EQ(page.Control(Page::kAutoSetupId)->isEnabled(), c.autoSetup) << where;
        EXPECT_EQ(page.Control(Page::kZoomModeId)->isEnabled(), c.zoom) << where;
        EXPECT_TRUE(page.Control(Page::kVolumeId)->isEnabled()) << where;
        EXPECT_TRUE(page.Control(Page::kInitialInputId)->isEnabled()) << where;
    }
    EXPECT_EQ(page.Edit(Page::kHPositionId)->text(), "40");
    EXPECT_EQ(page.ControlAs<QComboBox>(Page::kZoomModeId)->currentData().toInt(), 1);

    // A value the display has not told disables its control.
    display.ClearOtherSettings();
    page.UpdateFromDevice();
    EXPECT_FALSE(page.Control(Page::kVolumeId)->isEnabled());
    EXPECT_FALSE(page.Control(Page::kVolumeSpinId)->isEnabled());
    EXPECT_FALSE(page.Control(Page::kRemoteLockId)->isEnabled());
}

TEST_F(SubOtherOrvelPanelTest, TheInitialInputGoesOutByItsItemData)
{
    AddKnownDisplay(3);
    ScopedAppValue autoTransfer{AutoTransfer, 1};
    Page& page = MakePage<Page>();
    page.UpdateFromDevice();
    auto* combo = page.ControlAs<QComboBox>(Page::kInitialInputId);
    ASSERT_EQ(combo->count(), 6);
    const std::pair<int, int> rows[] = {{0, 3}, {1, 4}, {2, 1}, {3, 2}, {4, 5}, {5, 0}};  // HDMI DVI PC DVD/HD VIDEO off
    for (const auto& [row, code] : rows) {
        m_sink.batches.clear();
        combo->setCurrentIndex(row);
        emit combo->activated(row);
        EXPECT_EQ(QueuedData(m_sink, kBinarySetInitialInput), (std::vector<int>{code})) << "row " << row;
        EXPECT_EQ(page.EditCopy().GetInitialInput(), code);
    }
}

TEST_F(SubOtherOrvelPanelTest, TypedValuesAreSentAndTheSnappedOnesOnlyShown)
{
    COrvelDisplayDevice& display = AddKnownDisplay(3);
    ScopedAppValue autoTransfer{AutoTransfer, 1};
    Page& page = MakePage<Page>();
    page.UpdateFromDevice();

    struct Case {
        int editId;
        const char* typed;
        int code;
        std::vector<int> sent;
        const char* shown;
    };
    const Case cases[] = {
        {Page::kVPositionId, "3", kBinarySetVPosition, {3}, "2"},
        {Page::kVPositionId, "49", kBinarySetVPosition, {49}, "48"},
        {Page::kVPositionId, "100", kBinarySetVPosition, {100}, "100"},
        // Treble and bass go out together: the bass shown (33) travels with the typed treble.
        {Page::kTrebleId, "20", kBinarySetAudioParameters, {20, 33}, "16"},
        {Page::kTrebleId, "24", kBinarySetAudioParameters, {24, 33}, "16"},
        {Page::kTrebleId, "99", kBinarySetAudioParameters, {99, 33}, "91"},
        {Page::kHPositionId, "7", kBinarySetHPosition, {7}, "7"},
        {Page::kVolumeId, "55", kBinarySetVolume, {55}, "55"},
    };
    for (const Case& c : cases) {
        m_sink.batches.clear();
        TypeAndLeave(page.Edit(c.editId), c.typed);
        EXPECT_EQ(QueuedData(m_sink, c.code), c.sent) << c.typed;
        EXPECT_EQ(page.Edit(c.editId)->text().toStdString(), c.shown) << c.typed;
        EXPECT_EQ(m_sink.batches.size(), 1U) << c.typed;
    }

    // Changing only the bass sends the treble the edit shows (91 after the last snap), not the
    // typed 99 or the display's.
    page.ClearEditData();
    display.SetTreble(50);
    m_sink.batches.clear();
    TypeAndLeave(page.Edit(Page::kBassId), "41");
    EXPECT_EQ(QueuedData(m_sink, kBinarySetAudioParameters), (std::vector<int>{91, 41}));
    EXPECT_EQ(page.EditCopy().GetTreble(), 91);
    EXPECT_EQ(page.EditCopy().GetBass(), 41);
}

TEST_F(SubOtherOrvelPanelTest, LocksTravelTogetherAndChangesWaitWithoutAutoTransfer)
{
    AddKnownDisplay(3);
    Page& page = MakePage<Page>();
    page.UpdateFromDevice();

    // AutoTransfer off: only the edit copy keeps the change.
    ChooseItem(page.ControlAs<QComboBox>(Page::kConsoleLockId), 1);
    EXPECT_TRUE(m_sink.batches.empty());
    EXPECT_EQ(page.EditCopy().GetConsoleButtonLock(), 1);
    EXPECT_EQ(page.EditCopy().GetRemoteControlLock(), 0);

    // The manual transfer sends both lock states in one byte: remote normal (bit 0 set),
    // console locked (bit 1 clear).
    EXPECT_TRUE(TransferEditedSettings(m_commands, page));
    EXPECT_EQ(QueuedData(m_sink, kBinarySetUserInputControl), (std::vector<int>{1}));
    EXPECT_FALSE(page.HasEditData());

    // A zoom mode goes out as its item data.
    ScopedAppValue autoTransfer{AutoTransfer, 1};
    m_sink.batches.clear();
    ChooseItem(page.ControlAs<QComboBox>(Page::kZoomModeId), 3);
    EXPECT_EQ(QueuedData(m_sink, kBinarySetPictureFormat), (std::vector<int>{3}));
}

namespace {

// Records the thread of every refresh.
class RefreshThreadPage : public CSubOtherOrvelPanel {
public:
    using CSubOtherOrvelPanel::CSubOtherOrvelPanel;
    void UpdateFromDevice() override
    {
        threads.push_back(QThread::currentThread());
        CSubOtherOrvelPanel::UpdateFromDevice();
    }
    std::vector<QThread*> threads;
};

}  // namespace

TEST_F(SubOtherOrvelPanelTest, AutoSetupRefreshesThePageOnTheUserInterfaceThreadAfterItsWait)
{
    AddKnownDisplay(3);
    FakeClock clock(1000);
    ScopedClock scopedClock(clock);
    RefreshThreadPage page(m_commands, 1, nullptr);
    page.InitDialog();
    page.UpdateFromDevice();
    ASSERT_TRUE(page.Control(Page::kVolumeId)->isEnabled());
    page.threads.clear();

    page.ControlAs<QPushButton>(Page::kAutoSetupId)->click();

    EXPECT_GE(clock.TotalSlept(), Page::kAutoSetupSettleMs);
    ASSERT_EQ(page.threads.size(), 1U);
    EXPECT_EQ(page.threads.front(), QCoreApplication::instance()->thread());
    // The display's other values were forgotten and read again (this display does not answer),
    // and the page shows that.
    EXPECT_FALSE(page.Control(Page::kVolumeId)->isEnabled());
    EXPECT_FALSE(page.Control(Page::kHPositionId)->isEnabled());
}
