// The first-generation settings pages inside the real main window against a simulated
// first-generation display on a pseudo-terminal, used as a person would: a colour temperature
// goes out at once and the white balance of the new one is read back; the auto setup of the PC
// input realigns the display and shows the values read again; Retouch with held edits asks,
// drops them and greys Undo; local dimming goes out as chosen, its transfer sends the state
// shown, and the program's own choice outlasts Reload into the calibration page's measurement; a
// gamma the program does not list shows as none. A screenshot of the picture page is saved for a
// person to look at.

#include "control/binaryframe.h"
#include "model/cachemanager.h"
#include "model/calibrationsensorfactory.h"
#include "model/command/displaycommandmanager.h"
#include "model/orveldisplaydevice.h"
#include "platform/clock.h"
#include "sim/meter/fakemeterfactory.h"
#include "sim/simdisplaywall.h"
#include "sim/simphotometricbridge.h"
#include "sim/simphotometricdisplay.h"
#include "tests/view/calibration/calibrationpagesupport.h"
#include "tests/view/common/userinput.h"
#include "tests/view/mainwindow/mainwindowtestsupport.h"
#include "tests/view/pollingclock.h"
#include "tests/view/simwallsupport.h"
#include "view/mainwindow/childview.h"
#include "view/common/editex.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/mainwindow/mainframewallcommands.h"
#include "view/mainwindow/mainframe.h"
#include "view/settings/subcontrolpanelbase.h"
#include "view/settings/subotherorvelpanel.h"
#include "view/settings/subpictureadjustmentorvelpanel.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <cstdlib>

namespace {

struct ReceivedFrame {
    int code = -1;
    std::vector<int> data;
};

// The binary requests a display received, in order (A6 ID 00 00 00 length 01 code data... checksum).
std::vector<ReceivedFrame> Frames(const CSimDisplay& display)
{
    std::vector<ReceivedFrame> frames;
    for (const std::vector<uint8_t>& request : display.Received()) {
        if (request.size() < 9 || request[0] != kBinaryRequestHeader) {
            continue;
        }
        ReceivedFrame frame;
        frame.code = request[7];
        frame.data.assign(request.begin() + 8, request.end() - 1);
        frames.push_back(std::move(frame));
    }
    return frames;
}

int IndexOf(const std::vector<ReceivedFrame>& frames, int code, size_t from = 0)
{
    for (size_t i = from; i < frames.size(); ++i) {
        if (frames[i].code == code) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

class OrvelPagesLoopbackTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartSerialSimDisplay(m_wall, 1, 8));
    }
    void TearDown() override
    {
        ClearDevices();
        m_wall->Stop();
        unsetenv("QUILVANE_COM8");
        MainWindowTest::TearDown();
    }

    // The main window up, its display current, the page of type Page shown.
    template <typename Page>
    Page& OpenPage(CMainFrame& frame)
    {
        frame.show();
        // The selection sequence has run once the information text shows.
        auto* info = frame.View()->MainControlPanel()->GetDlgItemAs<QPlainTextEdit>(CMainControlPanel::kInfoId);
        EXPECT_TRUE(ProcessEventsUntil([&] { return !info->toPlainText().isEmpty(); }));
        CSubControlPanelBase* sub = frame.View()->SubControlPanel();
        sub->messageBox = m_boxes.Box();
        for (size_t i = 0; i < sub->Pages().size(); ++i) {
            if (auto* page = dynamic_cast<Page*>(sub->Pages()[i])) {
                sub->SelectTabAsUser(static_cast<int>(i));
                EXPECT_TRUE(ProcessEventsUntil([&] { return page->isVisible(); }));
                return *page;
            }
        }
        ADD_FAILURE() << "no such page";
        throw std::runtime_error("no page");
    }

    CSimDisplay& Display() { return m_wall->Display(0); }
    // What the simulated display records of its local dimming ("on", "off"; "" before any frame).
    std::string LocalDimming()
    {
        const SimDisplayState state = Display().State();
        const auto found = state.values.find("bin:local-dimming");
        return found != state.values.end() ? found->second : std::string();
    }
    // The picture page shown, the questions of the page and of the windows answered from m_boxes.
    CSubPictureAdjustmentOrvelPanel& OpenPicturePage(CMainFrame& frame)
    {
        auto& page = OpenPage<CSubPictureAdjustmentOrvelPanel>(frame);
        frame.WallCommands()->messageBox = m_boxes.Box();
        frame.View()->MainControlPanel()->messageBox = m_boxes.Box();
        return page;
    }
    // The picture page shown and the display checked (the transfers' target) as a user does it.
    CSubPictureAdjustmentOrvelPanel& OpenPicturePageWithTheDisplayChecked(CMainFrame& frame)
    {
        auto& page = OpenPicturePage(frame);
        EXPECT_TRUE(quilvane::test::UserClick(frame.View()->MainControlPanel()->GetDlgItem(CMainControlPanel::kAllOnId)));
        SettleEvents();
        EXPECT_TRUE(Device().IsSelected());
        return page;
    }
    // "on", "off" or "neither": what the local-dimming radios show.
    static std::string Shown(CSubPictureAdjustmentOrvelPanel& page)
    {
        const bool on = page.ControlAs<QRadioButton>(CSubPictureAdjustmentOrvelPanel::kLocalDimmingOnId)->isChecked();
        const bool off = page.ControlAs<QRadioButton>(CSubPictureAdjustmentOrvelPanel::kLocalDimmingOffId)->isChecked();
        return on && off ? "both" : on ? "on" : off ? "off" : "neither";
    }
    // The calibration switches (local dimming) the display received since it last forgot.
    std::vector<std::vector<int>> DimmingFrames()
    {
        std::vector<std::vector<int>> switches;
        for (const ReceivedFrame& frame : Frames(Display())) {
            if (frame.code == 0xE0) {
                switches.push_back(frame.data);
            }
        }
        return switches;
    }
    COrvelDisplayDevice& Device()
    {
        return static_cast<COrvelDisplayDevice&>(*GetDisplayDeviceManager().GetDeviceAt(0));
    }
    void TurnAutoTransferOff(CMainFrame& frame)
    {
        auto* box = frame.View()->MainControlPanel()->GetDlgItemAs<QCheckBox>(CMainControlPanel::kAutoTransferId);
        if (AutoTransfer.load() != 0) {
            ASSERT_TRUE(quilvane::test::UserClick(box));
        }
        ASSERT_EQ(AutoTransfer.load(), 0);
    }
    ScopedAppValue m_orvelModel{ModelType, 1};
    PollingClock m_clock;
    ScopedClock m_scopedClock{m_clock};
    std::unique_ptr<CSimDisplayWall> m_wall;
    ScriptedBoxes m_boxes;
};

}  // namespace

TEST_F(OrvelPagesLoopbackTest, AColourTemperatureGoesOutAtOnceAndItsWhiteBalanceIsReadBack)
{
    // User colour temperature, gamma 2.2, black level 50; brightness, colour, contrast, sharpness
    // and tint; a white balance.
    Display().UpdateState([](SimDisplayState& s) {
        s.values["bin:52"] = std::string{'\x00', '\x04', '\x32'};
        s.values["bin:32"] = std::string{'\x37', '\x32', '\x3C', '\x28', '\x32'};
        s.values["bin:56"] = std::string{'\x06', '\xF0', '\xE6', '\xDC', '\x80', '\x80', '\x7E'};
    });
    RecordingCommands commands;
    CMainFrame frame(commands);
    auto& page = OpenPage<CSubPictureAdjustmentOrvelPanel>(frame);
    ASSERT_NO_FATAL_FAILURE(TurnAutoTransferOff(frame));
    ASSERT_EQ(GetDisplayDeviceManager().GetCurrentDevice(), &Device());
    Device().RefreshPictureSettings();
    page.UpdateFromDevice();
    auto* temperature = page.ControlAs<QComboBox>(CSubPictureAdjustmentOrvelPanel::kColorTemperatureId);
    ASSERT_TRUE(temperature->isEnabled());

    Display().ClearReceived();
    ASSERT_TRUE(quilvane::test::UserChoose(temperature, temperature->findData(QVariant::fromValue<qint64>(6))));  // 9300K

    // On the wire before the handler returned: the new colour temperature, then the query of
    // its white balance.
    const std::vector<ReceivedFrame> frames = Frames(Display());
    const int set = IndexOf(frames, kBinarySetVideoParameters2);
    ASSERT_GE(set, 0);
    EXPECT_EQ(frames[static_cast<size_t>(set)].data.front(), 6);
    EXPECT_GT(IndexOf(frames, kBinaryGetColorTempRgb, static_cast<size_t>(set)), set);
    EXPECT_EQ(Device().GetColorTemperature(), 6);
    EXPECT_TRUE(Device().GetGainR().has_value());
    EXPECT_NE(page.ControlAs<QGroupBox>(CSubPictureAdjustmentOrvelPanel::kWhiteBalanceGroupId)->title().indexOf("9300"),
              -1);
    EXPECT_EQ(std::count(commands.calls.begin(), commands.calls.end(), "QueueBatchAndCollect"), 1);
    EXPECT_FALSE(page.HasEditData());

    // Editing the preset's white balance asks nothing while no edit is held.
    ASSERT_TRUE(quilvane::test::UserClick(page.Control(CSubPictureAdjustmentOrvelPanel::kEnableEditingId)));
    EXPECT_TRUE(page.Edit(CSubPictureAdjustmentOrvelPanel::kGainRId)->isEnabled());
    EXPECT_EQ(page.Edit(CSubPictureAdjustmentOrvelPanel::kGainRId)->text(), "240");
    EXPECT_TRUE(m_boxes.shown.empty());
    SettleEvents();
    SaveScreenshot(page, "orvel-picture-page.png");
    frame.close();
}

TEST_F(OrvelPagesLoopbackTest, AutoSetupRealignsAndShowsTheValuesReadAgain)
{
    RecordingCommands commands;
    CMainFrame frame(commands);
    auto& page = OpenPage<CSubOtherOrvelPanel>(frame);
    // Auto Setup aligns the picture of the PC input: the user switches the display to it.
    auto* input = frame.View()->MainControlPanel()->GetDlgItemAs<QComboBox>(CMainControlPanel::kInputId);
    ASSERT_TRUE(quilvane::test::UserChoose(input, input->findData(QVariant::fromValue<qint64>(CSubOtherOrvelPanel::kPcInputCode))));
    ASSERT_TRUE(ProcessEventsUntil([&] { return page.Control(CSubOtherOrvelPanel::kAutoSetupId)->isEnabled(); }));
    Device().RefreshOtherSettings();
    page.UpdateFromDevice();
    Display().UpdateState([](SimDisplayState& s) { s.values["bin:44"] = std::string(1, '\x2A'); });
    Display().ClearReceived();
    const uint64_t slept = m_clock.TotalSlept();
    ASSERT_TRUE(quilvane::test::UserClick(page.Control(CSubOtherOrvelPanel::kAutoSetupId)));
    EXPECT_GE(m_clock.TotalSlept() - slept, CSubOtherOrvelPanel::kAutoSetupSettleMs);
    const std::vector<ReceivedFrame> frames = Frames(Display());
    const int alignment = IndexOf(frames, kBinaryVideoAlignment);
    ASSERT_GE(alignment, 0);
    EXPECT_EQ(frames[static_cast<size_t>(alignment)].data, (std::vector<int>{0x40, 0x00}));
    EXPECT_GT(IndexOf(frames, kBinaryGetVolume, static_cast<size_t>(alignment)), alignment);
    EXPECT_EQ(page.Edit(CSubOtherOrvelPanel::kVolumeId)->text(), "42");
    EXPECT_TRUE(page.Edit(CSubOtherOrvelPanel::kVolumeId)->isEnabled());
    frame.close();
}

TEST_F(OrvelPagesLoopbackTest, RetouchWithHeldEditsDropsThemAndGreysUndo)
{
    RecordingCommands commands;
    CMainFrame frame(commands);
    auto& page = OpenPage<CSubPictureAdjustmentOrvelPanel>(frame);
    Device().RefreshPictureSettings();
    page.UpdateFromDevice();
    using quilvane::test::UserClick;
    using quilvane::test::UserKey;
    using quilvane::test::UserType;
    // Retouch works on the white balance: the user lets it be edited first.
    ASSERT_TRUE(UserClick(page.Control(CSubPictureAdjustmentOrvelPanel::kEnableEditingId)));
    CEditEx* brightness = page.Edit(CSubPictureAdjustmentOrvelPanel::kBrightnessId);
    ASSERT_TRUE(brightness->isEnabled());
    // A brightness typed while automatic transfer is on goes out and can be undone; with it off
    // the next one is held as an edit.
    ASSERT_EQ(AutoTransfer.load(), 1);
    ASSERT_TRUE(UserType(brightness, "34"));
    ASSERT_TRUE(UserKey(brightness, Qt::Key_Return));
    ASSERT_TRUE(ProcessEventsUntil([&] { return frame.MenuAction(CMainFrame::kUndoId)->isEnabled(); }));
    ASSERT_NO_FATAL_FAILURE(TurnAutoTransferOff(frame));
    ASSERT_TRUE(UserType(brightness, "33"));
    ASSERT_TRUE(UserKey(brightness, Qt::Key_Return));
    ASSERT_TRUE(ProcessEventsUntil([&] { return page.HasEditData(); }));

    int opened = 0;
    page.runRetouchDialog = [&](QWidget*) { ++opened; };
    m_boxes.answers = {IDYES};
    ASSERT_TRUE(UserClick(page.Control(CSubPictureAdjustmentOrvelPanel::kRetouchId)));
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(page.HasEditData());
    EXPECT_TRUE(ProcessEventsUntil([&] { return !frame.MenuAction(CMainFrame::kUndoId)->isEnabled(); }));
    EXPECT_NE(std::find(m_boxes.shown.begin(), m_boxes.shown.end(), "Question.ClearEditData"), m_boxes.shown.end());
    frame.close();
}

// The display is checked. With automatic transfer on (as the window starts) a pick goes to the
// current display at once, Off after its question; the group's transfer sends the state shown
// again (Off after the question again), which leaves the display as it is. With it off the pick
// is held, and the transfer sends it.
TEST_F(OrvelPagesLoopbackTest, TheLocalDimmingTransferSendsTheStateShownToTheCheckedDisplay)
{
    ScopedAppValue service{ServiceMode, 1};
    RecordingCommands commands;
    CMainFrame frame(commands);
    auto& page = OpenPicturePageWithTheDisplayChecked(frame);
    ASSERT_FALSE(page.Control(CSubPictureAdjustmentOrvelPanel::kLocalDimmingGroupId)->isHidden());
    using quilvane::test::UserClick;
    Display().ClearReceived();

    const std::vector<int> dimmingOff{0x46, 0x08, 0x00};
    const std::vector<int> dimmingOn{0x46, 0x08, 0x01};
    const auto transfer = [&] {
        Display().ClearReceived();
        EXPECT_TRUE(UserClick(page.Control(CSubPictureAdjustmentOrvelPanel::kLocalDimmingTransferId)));
        SettleEvents();
        return DimmingFrames();
    };
    ASSERT_EQ(AutoTransfer.load(), 1);
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "auto on" : "auto off");
        m_boxes.answers = {IDYES, IDYES};
        m_boxes.shown.clear();
        Display().ClearReceived();
        ASSERT_TRUE(UserClick(page.Control(on ? CSubPictureAdjustmentOrvelPanel::kLocalDimmingOnId
                                              : CSubPictureAdjustmentOrvelPanel::kLocalDimmingOffId)));
        EXPECT_TRUE(ProcessEventsUntil([&] { return !DimmingFrames().empty(); }));
        EXPECT_EQ(DimmingFrames(), (std::vector<std::vector<int>>{on ? dimmingOn : dimmingOff}));
        // Its success applied: the device keeps the calibration flag (1 with local dimming off).
        ASSERT_TRUE(ProcessEventsUntil([&] { return Device().GetLocalDimmingState() == (on ? 0 : 1); }));
        EXPECT_EQ(transfer(), (std::vector<std::vector<int>>{on ? dimmingOn : dimmingOff}));
        EXPECT_EQ(m_boxes.shown.size(), on ? 0U : 2U);
        EXPECT_EQ(LocalDimming(), on ? "on" : "off");
    }

    ASSERT_NO_FATAL_FAILURE(TurnAutoTransferOff(frame));
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "held on" : "held off");
        m_boxes.answers = {IDYES, IDYES};
        m_boxes.shown.clear();
        Display().ClearReceived();
        ASSERT_TRUE(UserClick(page.Control(on ? CSubPictureAdjustmentOrvelPanel::kLocalDimmingOnId
                                              : CSubPictureAdjustmentOrvelPanel::kLocalDimmingOffId)));
        SettleEvents();
        EXPECT_TRUE(DimmingFrames().empty());
        EXPECT_EQ(transfer(), (std::vector<std::vector<int>>{on ? dimmingOn : dimmingOff}));
        EXPECT_EQ(m_boxes.shown, (on ? std::vector<std::string>{}
                                     : std::vector<std::string>{"Question.LocalDimmingOFF", "Question.LocalDimmingOFF"}));
        EXPECT_FALSE(page.EditCopy().GetLocalDimmingState());
        EXPECT_EQ(LocalDimming(), on ? "on" : "off");
        EXPECT_EQ(Shown(page), on ? "on" : "off");
    }
    frame.close();
}

// The radios show the local dimming the program keeps for the display, and neither on a fresh
// connection, where the transfer has nothing to send (also after a declined Off). A user's Off,
// then an On held with automatic transfer off and dropped by Reload: the page shows Off again,
// also after another tab. The display is then switched on at its own keys, which the program
// cannot learn: the transfer of the untouched page, its question declined, sends nothing;
// answered Yes, it sends the Off shown and the display ends off.
TEST_F(OrvelPagesLoopbackTest, TheRadiosShowTheKeptLocalDimmingAndAnUntouchedTransferSendsIt)
{
    ScopedAppValue service{ServiceMode, 1};
    RecordingCommands commands;
    CMainFrame frame(commands);
    auto& page = OpenPicturePageWithTheDisplayChecked(frame);
    using quilvane::test::UserClick;
    auto* transfer = page.Control(CSubPictureAdjustmentOrvelPanel::kLocalDimmingTransferId);
    EXPECT_EQ(Shown(page), "neither");
    EXPECT_FALSE(transfer->isEnabled());
    EXPECT_TRUE(DimmingFrames().empty());
    EXPECT_EQ(LocalDimming(), "");
    // Off picked and its question declined: back to neither, nothing sent.
    m_boxes.answers = {IDNO};
    ASSERT_TRUE(UserClick(page.Control(CSubPictureAdjustmentOrvelPanel::kLocalDimmingOffId)));
    EXPECT_EQ(Shown(page), "neither");
    EXPECT_FALSE(transfer->isEnabled());
    EXPECT_FALSE(page.HasEditData());

    m_boxes.answers = {IDYES};
    ASSERT_TRUE(UserClick(page.Control(CSubPictureAdjustmentOrvelPanel::kLocalDimmingOffId)));
    ASSERT_TRUE(ProcessEventsUntil([&] { return LocalDimming() == "off" && Device().GetLocalDimmingState() == 1; }));
    SettleEvents();
    ASSERT_NO_FATAL_FAILURE(TurnAutoTransferOff(frame));
    Display().ClearReceived();
    ASSERT_TRUE(UserClick(page.Control(CSubPictureAdjustmentOrvelPanel::kLocalDimmingOnId)));
    EXPECT_EQ(Shown(page), "on");
    m_boxes.answers = {IDYES};
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kReloadId)));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Device().IsPictureInfoIncomplete(); }));
    SettleEvents();
    EXPECT_FALSE(page.HasEditData());
    EXPECT_EQ(Shown(page), "off");
    OpenPage<CSubOtherOrvelPanel>(frame);
    OpenPage<CSubPictureAdjustmentOrvelPanel>(frame);
    SettleEvents();
    EXPECT_EQ(Shown(page), "off");

    Display().UpdateState([](SimDisplayState& s) { s.values["bin:local-dimming"] = "on"; });
    ASSERT_EQ(Device().GetLocalDimmingState(), 1);
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "yes" : "no");
        Display().ClearReceived();
        m_boxes.shown.clear();
        m_boxes.answers = {answer};
        ASSERT_TRUE(UserClick(transfer));
        SettleEvents();
        EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"Question.LocalDimmingOFF"});
        const std::vector<std::vector<int>> sent =
            answer == IDYES ? std::vector<std::vector<int>>{{0x46, 0x08, 0x00}} : std::vector<std::vector<int>>{};
        EXPECT_EQ(DimmingFrames(), sent);
        EXPECT_EQ(LocalDimming(), answer == IDYES ? "off" : "on");
        EXPECT_EQ(Shown(page), "off");
    }
    frame.close();
}

// The first generation cannot be asked for its local dimming (its calibration switch): the program
// keeps what it set. The user's choice, then Reload (which reads the picture again) and the manual
// transfer of the page without edits, then the calibration page's target measurement (which ends
// calibration mode, and with it local dimming, and starts it again for an Off): the display keeps
// local dimming as the user set it, On as Off.
TEST_F(OrvelPagesLoopbackTest, LocalDimmingStaysAsTheUserSetItThroughReloadTransferAndAMeasurement)
{
    ScopedAppValue service{ServiceMode, 1};
    const BridgedMeters meters(Display(), SimPhotometricDisplay::Generation::First, SimPhotometricDisplay::Panel{});
    RecordingCommands commands;
    CMainFrame frame(commands);
    auto& page = OpenPicturePage(frame);
    std::unique_ptr<CSubCalibrationPanel> calibration;
    using quilvane::test::UserClick;
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        ASSERT_NO_FATAL_FAILURE([&] {
            auto* box = frame.View()->MainControlPanel()->GetDlgItemAs<QCheckBox>(CMainControlPanel::kAutoTransferId);
            if (AutoTransfer.load() == 0) {
                ASSERT_TRUE(UserClick(box));
            }
            ASSERT_EQ(AutoTransfer.load(), 1);
        }());
        m_boxes.answers = {IDYES};
        ASSERT_TRUE(UserClick(page.Control(on ? CSubPictureAdjustmentOrvelPanel::kLocalDimmingOnId
                                              : CSubPictureAdjustmentOrvelPanel::kLocalDimmingOffId)));
        ASSERT_TRUE(ProcessEventsUntil([&] { return LocalDimming() == (on ? "on" : "off"); }));
        SettleEvents();

        ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kReloadId)));
        ASSERT_TRUE(ProcessEventsUntil([&] { return !Device().IsPictureInfoIncomplete(); }));
        ASSERT_NO_FATAL_FAILURE(TurnAutoTransferOff(frame));
        Display().ClearReceived();
        ASSERT_TRUE(UserClick(frame.View()->MainControlPanel()->GetDlgItem(CMainControlPanel::kManualTransferId)));
        ASSERT_TRUE(ProcessEventsUntil([&] { return !Frames(Display()).empty(); }));
        SettleEvents();
        EXPECT_EQ(LocalDimming(), on ? "on" : "off");

        if (!calibration) {
            calibration = ShowCalibrationPage(m_boxes);
        }
        Display().ClearReceived();
        m_boxes.shown.clear();
        ASSERT_TRUE(UserClick(calibration->GetDlgItem(CSubCalibrationPanel::kMeasureTargetId)));
        // It ends with its message (the uncalibrated panel's whites lie outside the accepted
        // ranges, which does not change how the display is put back) ...
        ASSERT_TRUE(ProcessEventsUntil([&] { return !m_boxes.shown.empty(); }));
        // ... after calibration mode was started for it and ended ...
        const std::vector<ReceivedFrame> frames = Frames(Display());
        for (const int mode : {0, 1}) {
            EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [mode](const ReceivedFrame& f) {
                return f.code == 0xE0 && f.data == std::vector<int>{'F', 8, mode};
            })) << mode;
        }
        // ... and the display ends as the user set it.
        EXPECT_EQ(LocalDimming(), on ? "on" : "off");
    }
    calibration.reset();
    frame.close();
}

// The page's own choice is not the device's kept state: an Off held with Auto Transfer off is
// dropped with the page's other edits when the user switches tabs, and nothing is sent.
TEST_F(OrvelPagesLoopbackTest, AHeldLocalDimmingChoiceGoesWithThePagesEditsOnATabSwitch)
{
    ScopedAppValue service{ServiceMode, 1};
    RecordingCommands commands;
    CMainFrame frame(commands);
    auto& page = OpenPicturePage(frame);
    ASSERT_NO_FATAL_FAILURE(TurnAutoTransferOff(frame));
    Display().ClearReceived();
    m_boxes.answers = {IDYES};
    ASSERT_TRUE(quilvane::test::UserClick(page.Control(CSubPictureAdjustmentOrvelPanel::kLocalDimmingOffId)));
    ASSERT_TRUE(page.HasEditData());
    OpenPage<CSubOtherOrvelPanel>(frame);
    OpenPage<CSubPictureAdjustmentOrvelPanel>(frame);
    SettleEvents();
    EXPECT_FALSE(page.HasEditData());
    EXPECT_FALSE(page.EditCopy().GetLocalDimmingState());
    EXPECT_EQ(IndexOf(Frames(Display()), 0xE0), -1);
    EXPECT_EQ(LocalDimming(), "");
    frame.close();
}

// The picture page after the connect's read of a display whose gamma was set at the display: one
// the program does not list (its byte 03) leaves the greyed box showing no gamma, not a listed
// one the display does not show; a listed one (07) shows, and the box takes a choice.
struct ShownGammaRow {
    uint8_t gamma;
    const char* shown;
    bool enabled;
};

void PrintTo(const ShownGammaRow& row, std::ostream* out)
{
    *out << "gamma byte " << int(row.gamma);
}

class OrvelShownGammaTest : public OrvelPagesLoopbackTest, public ::testing::WithParamInterface<ShownGammaRow> {};

TEST_P(OrvelShownGammaTest, TheGammaBoxShowsOnlyAGammaTheDisplayShows)
{
    const uint8_t gamma = GetParam().gamma;
    // 6500K and black level 50 with the gamma.
    Display().UpdateState(
        [gamma](SimDisplayState& s) { s.values["bin:52"] = std::string{'\x04', static_cast<char>(gamma), '\x32'}; });
    RecordingCommands commands;
    CMainFrame frame(commands);
    auto& page = OpenPage<CSubPictureAdjustmentOrvelPanel>(frame);
    auto* box = page.ControlAs<QComboBox>(CSubPictureAdjustmentOrvelPanel::kGammaId);
    auto* temperature = page.ControlAs<QComboBox>(CSubPictureAdjustmentOrvelPanel::kColorTemperatureId);
    // The read is done once the colour temperature it came with shows.
    ASSERT_TRUE(ProcessEventsUntil([&] { return temperature->isEnabled(); }));
    SettleEvents();
    EXPECT_EQ(box->currentText().toStdString(), GetParam().shown);
    EXPECT_EQ(box->isEnabled(), GetParam().enabled);
    frame.close();
}

INSTANTIATE_TEST_SUITE_P(Gammas, OrvelShownGammaTest,
                         ::testing::Values(ShownGammaRow{3, "", false}, ShownGammaRow{7, "S GAMMA", true}),
                         [](const ::testing::TestParamInfo<ShownGammaRow>& info) {
                             return std::string(info.param.gamma == 3 ? "Unlisted" : "Listed") +
                                    std::to_string(info.param.gamma);
                         });
