// The main panel's display commands and its series variants: power, standby, input, picture
// mode, test patterns, aspect and OSD, driven through the real window against simulated displays
// on loopback (block 127.0.90.x) with the program's clock faked, and the list contents per model
// type on a wall of displays that are never opened.

#include "app/displaycodes.h"
#include "app/messagemanager.h"
#include "app/modelcatalog.h"
#include "model/cachemanager.h"
#include "model/command/displaycommandmanager.h"
#include "model/pellardisplaydevice.h"
#include "platform/clock.h"
#include "sim/simdisplaywall.h"
#include "tests/view/simwallwindowtest.h"
#include "view/connection/lanconnectjob.h"
#include "view/mainwindow/childview.h"
#include "view/common/checklistboxex.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/mainwindow/mainframe.h"
#include "view/mainwindow/messageedit.h"
#include "view/settings/subcontrolpanelbase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <atomic>
#include <string>
#include <vector>

namespace {

QComboBox* Combo(CMainControlPanel* panel, int id)
{
    return panel->GetDlgItemAs<QComboBox>(id);
}

// Chooses the item with that data as a user does (the activated signal).
void Choose(CMainControlPanel* panel, int id, int data)
{
    QComboBox* combo = Combo(panel, id);
    const int index = combo->findData(data);
    ASSERT_GE(index, 0) << "no item " << data << " in combo " << id;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

std::vector<int> ComboCodes(QComboBox* combo)
{
    std::vector<int> codes;
    for (int i = 0; i < combo->count(); ++i) {
        codes.push_back(combo->itemData(i).toInt());
    }
    return codes;
}

class MainPanelCommandsTest : public SimWallWindowTest {
protected:
    void StartWall(int modelType, size_t count, int replyTimeoutMs = kDisplayReplyTimeoutMs)
    {
        SimWallWindowTest::StartWall(modelType, count, "127.0.90.1", replyTimeoutMs);
    }
};

}  // namespace

TEST_F(MainPanelCommandsTest, PowerOnPollsQuietlyAndReportsADisplayThatDidNotComeOn)
{
    // The silent display's requests run out their reply limit, a short one so that its twelve
    // do not take minutes. The displays that answer have the program's own: a power-on answered
    // late on a busy machine is still answered (with a short limit it counted as refused, so the
    // display was never polled and never reported).
    SimWallSetup setup;
    setup.replyTimeoutOf = [](size_t index) { return index == 2 ? 150 : CLanConnectJob::kTimeoutMs; };
    SimWallWindowTest::StartWall(5, 3, "127.0.90.1", setup);
    FakeClock clock;
    const ScopedClock useClock(clock);
    RecordingCommands commands;
    CMainFrame frame(commands);
    CMainControlPanel* panel = OpenWindow(frame);

    // The second display takes the power-on, answers standby once, then is never heard again.
    auto polls = std::make_shared<std::atomic<int>>(0);
    m_wall->Display(1).UpdateState([](SimDisplayState& state) { state.power = 1; });
    m_wall->Display(1).SetTextHandler("QPW", [polls](SimDisplayState&, const SimTextRequest&) {
        SimTextResult result;
        if (polls->fetch_add(1) == 0) {
            result.query = true;
            result.value = "0";
        } else {
            result.error = "ERR2";
        }
        return result;
    });
    // The third display never answers at all.
    SimFault silent;
    silent.kind = SimFaultKind::Silent;
    m_wall->Display(2).SetFault(silent);

    const uint64_t before = clock.TotalSlept();
    const int connectionsBefore = m_wall->Endpoint(2).ConnectionCount();
    panel->GetDlgItemAs<QPushButton>(CMainControlPanel::kPowerOnId)->click();
    frame.View()->SubControlPanel()->LogView()->repaint();
    QCoreApplication::processEvents();

    EXPECT_EQ(CountReceived(m_wall->Display(0), "PON"), 1);
    EXPECT_EQ(CountReceived(m_wall->Display(1), "PON"), 1);
    // The silent display: ten reads 1 s apart and one more before the power-on, each a transaction
    // on a connection of its own. A request goes only once the display has greeted, and the
    // program waits for the greeting no longer than its short reply limit: on a busy machine the
    // display's thread may take a connection up after that, and then no request comes on it. The
    // display takes every connection once its thread runs, so their number is waited for; what
    // did arrive on them is reads, and at the end the power-on.
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_wall->Endpoint(2).ConnectionCount() - connectionsBefore >= 12; }))
        << m_wall->Endpoint(2).ConnectionCount() - connectionsBefore << " connections";
    std::vector<std::string> arrived;
    for (const std::string& frame : FramesWith(m_wall->Display(2), "")) {
        arrived.push_back(frame.find("QPW") != std::string::npos   ? "QPW"
                          : frame.find("PON") != std::string::npos ? "PON"
                                                                   : frame);
    }
    std::vector<std::string> expected(arrived.size(), "QPW");
    if (!arrived.empty() && arrived.back() == "PON") {
        expected.back() = "PON";
    }
    EXPECT_EQ(arrived, expected);
    EXPECT_LE(arrived.size(), 12U);
    EXPECT_GE(clock.TotalSlept() - before, 9000U + 9000U);
    ASSERT_TRUE(ProcessEventsUntil([&] { return LogHas(frame, AddressShown(1), "did not turn on"); }));
    // The polls write nothing: the silent display logs its power-on and the one read after the
    // ten quiet ones, nothing more.
    int silentLines = 0;
    for (const std::string& line : frame.View()->SubControlPanel()->LogView()->Lines().Lines()) {
        silentLines += line.find(AddressShown(2)) != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(silentLines, 2);
    EXPECT_TRUE(LogHas(frame, AddressShown(2), "Power on"));
    EXPECT_EQ(theMessageManager.GetSuppress(), 0);

    m_wall->Display(2).ClearFault();
    const QImage screenshot = frame.grab().toImage();
    EXPECT_TRUE(screenshot.save(ScreenshotPath("main-window-power-on.png")));
    frame.close();
}

TEST_F(MainPanelCommandsTest, StandbySkipsADisplayAlreadyInStandby)
{
    StartWall(5, 2);
    FakeClock clock;
    const ScopedClock useClock(clock);
    RecordingCommands commands;
    CMainFrame frame(commands);
    CMainControlPanel* panel = OpenWindow(frame);
    m_wall->Display(1).UpdateState([](SimDisplayState& state) { state.power = 1; });

    panel->GetDlgItemAs<QPushButton>(CMainControlPanel::kStandbyId)->click();

    EXPECT_EQ(CountReceived(m_wall->Display(0), "POF"), 1);
    EXPECT_EQ(CountReceived(m_wall->Display(1), "POF"), 0);
    EXPECT_EQ(m_wall->Display(0).State().power, 1);
    EXPECT_GE(clock.TotalSlept(), 5000U);
    frame.close();
}

TEST_F(MainPanelCommandsTest, InternalPatternsAreSentOnceUnlessRefusedAndExternalSwitchesThemOff)
{
    StartWall(5, 2);
    FakeClock clock;
    const ScopedClock useClock(clock);
    RecordingCommands commands;
    CMainFrame frame(commands);
    CMainControlPanel* panel = OpenWindow(frame);
    std::vector<int> shown;
    int closed = 0;
    panel->showColorWindows = [&](int pattern) { shown.push_back(pattern); };
    panel->closeColorWindows = [&] { ++closed; };
    CDisplayDevice* second = GetDisplayDeviceManager().GetDeviceAt(1);

    // The second display refuses the first red: it is sent again the next time, to the first not.
    auto refusals = std::make_shared<std::atomic<int>>(1);
    m_wall->Display(1).SetTextHandler("$SP", [refusals](SimDisplayState&, const SimTextRequest& request) {
        SimTextResult result;
        if (request.text.find("PTN") != std::string::npos && refusals->fetch_sub(1) > 0) {
            result.error = "ERR2";
        }
        return result;
    });
    Choose(panel, CMainControlPanel::kTestPatternId, TestPatternRed);
    EXPECT_EQ(CountReceived(m_wall->Display(0), "PTN"), 1);
    EXPECT_EQ(CountReceived(m_wall->Display(1), "PTN"), 1);
    EXPECT_EQ(GetDisplayDeviceManager().GetDeviceAt(0)->GetPatternType(), TestPatternRed);
    EXPECT_NE(second->GetPatternType(), TestPatternRed);
    Choose(panel, CMainControlPanel::kTestPatternId, TestPatternRed);
    EXPECT_EQ(CountReceived(m_wall->Display(0), "PTN"), 1);
    EXPECT_EQ(CountReceived(m_wall->Display(1), "PTN"), 2);
    EXPECT_EQ(second->GetPatternType(), TestPatternRed);

    // External: both displays' patterns go off, their values stay; the PC windows show the pattern.
    Choose(panel, CMainControlPanel::kTestModeId, 2);
    EXPECT_EQ(Combo(panel, CMainControlPanel::kTestPatternId)->count(), 14);
    EXPECT_EQ(CountReceived(m_wall->Display(0), "PTN0"), 1);
    EXPECT_EQ(CountReceived(m_wall->Display(1), "PTN0"), 1);
    EXPECT_EQ(second->GetPatternType(), TestPatternRed);
    Choose(panel, CMainControlPanel::kTestPatternId, TestPatternVerticalColorBar);
    EXPECT_EQ(shown, std::vector<int>{TestPatternVerticalColorBar});
    Choose(panel, CMainControlPanel::kTestPatternId, TestPatternNone);
    EXPECT_GE(closed, 2);

    // Choosing another External pattern keeps the internal ones off, their values untouched.
    Choose(panel, CMainControlPanel::kTestPatternId, TestPatternCrossHatch1);
    EXPECT_EQ(shown, (std::vector<int>{TestPatternVerticalColorBar, TestPatternCrossHatch1}));
    EXPECT_EQ(second->GetPatternType(), TestPatternRed);

    // Back to Internal: the list starts at Off, which the displays now take and hold.
    Choose(panel, CMainControlPanel::kTestModeId, 1);
    EXPECT_EQ(Combo(panel, CMainControlPanel::kTestPatternId)->count(), 5);
    EXPECT_EQ(second->GetPatternType(), TestPatternNone);
    const int before = CountReceived(m_wall->Display(0), "PTN");
    Choose(panel, CMainControlPanel::kTestPatternId, TestPatternNone);
    EXPECT_EQ(CountReceived(m_wall->Display(0), "PTN"), before);
    frame.close();
}

TEST_F(MainPanelCommandsTest, OsdOffClearsTheMenuEvenWhenItWasOffAndUsbInputIsRefusedWhileTheLayoutIsOpen)
{
    StartWall(4, 2);
    FakeClock clock;
    const ScopedClock useClock(clock);
    RecordingCommands commands;
    CMainFrame frame(commands);
    CMainControlPanel* panel = OpenWindow(frame);
    ScriptedBoxes boxes;
    panel->messageBox = boxes.Box();

    for (CDisplayDevice* device : GetDisplayDeviceManager().GetDevices()) {
        static_cast<CPellarDisplayDevice*>(device)->SetOnScreenDisplay(0);
    }
    Choose(panel, CMainControlPanel::kOsdId, 0);
    EXPECT_EQ(CountReceived(m_wall->Display(0), "VDO"), 1);
    EXPECT_EQ(CountReceived(m_wall->Display(1), "VDO"), 1);

    panel->openLayoutDialog = [] {};
    panel->GetDlgItemAs<QPushButton>(CMainControlPanel::kTilingId)->click();
    ASSERT_TRUE(panel->IsLayoutOpen());
    const int held = GetDisplayDeviceManager().GetCurrentDevice()->GetCurrentInput()->code;
    Choose(panel, CMainControlPanel::kInputId, 108);
    EXPECT_EQ(boxes.shown, std::vector<std::string>{"Error.CannotChangeUsbInput"});
    EXPECT_EQ(CountReceived(m_wall->Display(0), "IMS"), 0);
    EXPECT_EQ(CountReceived(m_wall->Display(1), "IMS"), 0);
    EXPECT_EQ(panel->GetSelectedInput(), held);
    frame.close();
}

// The variants' rows and lists, on walls of displays that are never opened.
TEST_F(MainWindowTest, SeriesVariantsShowTheirRowsAndLists)
{
    struct Case {
        int modelType;
        bool aspectRow;
        bool frequencies;
        int aspects;
        int internalPatterns;
    };
    ConnectionMode.store(kConnectionModeOffline);
    for (const Case& c : {Case{33, false, false, 0, 5}, Case{2, false, true, 0, 5}, Case{5, true, true, 4, 5},
                          Case{19, true, true, 7, 5}, Case{20, true, true, 7, 8}, Case{30, true, true, 4, 8}}) {
        SCOPED_TRACE(c.modelType);
        ModelType.store(c.modelType);
        GetDisplayDeviceManager().DeleteAllDevices();
        AddDevice(1, "One");
        RecordingCommands commands;
        CMainFrame frame(commands);
        frame.show();
        CMainControlPanel* panel = frame.View()->MainControlPanel();
        EXPECT_EQ(Combo(panel, CMainControlPanel::kAspectId)->isVisibleTo(panel), c.aspectRow);
        EXPECT_EQ(Combo(panel, CMainControlPanel::kOsdId)->isVisibleTo(panel), c.aspectRow);
        const std::string info = panel->FormatDisplayInfo(*GetDisplayDeviceManager().GetDeviceAt(0));
        EXPECT_EQ(info.find("Frequency") != std::string::npos || info.find("Fraquency") != std::string::npos,
                  c.frequencies)
            << info;
        if (c.aspectRow) {
            EXPECT_EQ(Combo(panel, CMainControlPanel::kAspectId)->count(), c.aspects);
            EXPECT_EQ(ComboCodes(Combo(panel, CMainControlPanel::kOsdId)), (std::vector<int>{1, 0}));
        }
        EXPECT_EQ(Combo(panel, CMainControlPanel::kTestPatternId)->count(), c.internalPatterns);
        frame.close();
    }
}

TEST_F(MainWindowTest, DravinPcOrDviLeavesOneEmptyDisabledPictureStyle)
{
    ModelType.store(33);
    // Offline: the input changes are taken by the devices themselves.
    ConnectionMode.store(kConnectionModeOffline);
    AddDevice(1, "One");
    RecordingCommands commands;
    CMainFrame frame(commands);
    frame.show();
    CMainControlPanel* panel = frame.View()->MainControlPanel();
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_EQ(ComboCodes(Combo(panel, CMainControlPanel::kInputId)), (std::vector<int>{4, 7, 9, 5, 2, 1, 3}));
    for (int input : {3, 5}) {
        Choose(panel, CMainControlPanel::kInputId, input);
        QComboBox* picture = Combo(panel, CMainControlPanel::kPictureId);
        ASSERT_EQ(picture->count(), 1);
        EXPECT_TRUE(picture->itemText(0).isEmpty());
        EXPECT_FALSE(picture->isEnabled());
    }
    Choose(panel, CMainControlPanel::kInputId, 4);
    EXPECT_EQ(ComboCodes(Combo(panel, CMainControlPanel::kPictureId)), (std::vector<int>{6, 7, 8, 9, 10, 11, 12}));
    EXPECT_TRUE(Combo(panel, CMainControlPanel::kPictureId)->isEnabled());
    frame.close();
}

TEST_F(MainPanelCommandsTest, ManualTransferWithoutEditsSendsThePictureValuesFromTheCache)
{
    // The program's own clock: the transfer waits for the sender thread's replies by polling the
    // clock, and on a fake clock those polls would run the sender's reply time-outs out before a
    // reply can arrive over loopback.
    StartWall(5, 1);
    RecordingCommands commands;
    CMainFrame frame(commands);
    CMainControlPanel* panel = OpenWindow(frame);
    // The backlight changed on the display itself, behind the program's back: the transfer puts
    // the value the program holds back.
    ASSERT_EQ(m_wall->Display(0).State().values["QPC:BLT"], "050");
    m_wall->Display(0).UpdateState([](SimDisplayState& state) { state.values["QPC:BLT"] = "020"; });
    auto* autoTransfer = panel->GetDlgItemAs<QCheckBox>(CMainControlPanel::kAutoTransferId);
    autoTransfer->click();
    ASSERT_FALSE(autoTransfer->isChecked());
    auto* manual = panel->GetDlgItemAs<QPushButton>(CMainControlPanel::kManualTransferId);
    ASSERT_TRUE(manual->isEnabled());
    ASSERT_EQ(frame.View()->SubControlPanel()->GetPageCode(), 20);
    std::vector<std::pair<int, int>> steps;
    const int result = panel->TransferEditedSettings(20, [&](int done, int total) { steps.emplace_back(done, total); });
    EXPECT_EQ(result, 0);
    ASSERT_FALSE(steps.empty());
    const int total = steps.front().second;
    EXPECT_GT(total, 0);
    EXPECT_EQ(steps.back(), std::make_pair(total, total));
    // Every command of the batch reached the display before the transfer returned (over the LAN
    // each set is also preceded by the read that Undo keeps), the backlight once.
    EXPECT_GE(m_wall->Display(0).Received().size(), static_cast<size_t>(total));
    EXPECT_EQ(CountReceived(m_wall->Display(0), "VPC:BLT050"), 1);
    EXPECT_EQ(m_wall->Display(0).State().values["QPC:BLT"], "050");
    EXPECT_EQ(std::count(commands.calls.begin(), commands.calls.end(), "QueueBatch"), 1);
    frame.close();
}

TEST_F(MainPanelCommandsTest, PowerOnGivesModel10ItsHeldInputBackOnlyWhenItCameUpOnAnother)
{
    StartWall(10, 1, CLanConnectJob::kTimeoutMs);
    FakeClock clock;
    const ScopedClock useClock(clock);
    // The display shows HDMI2, which the program holds for it.
    m_wall->Display(0).UpdateState([](SimDisplayState& state) { state.values["QMI"] = "HM2"; });
    CDisplayDevice* device = GetDisplayDeviceManager().GetDeviceAt(0);
    device->SelectInput(GetInputFamilyBase(GetInputFamily()) + 1);
    RecordingCommands commands;
    CMainFrame frame(commands);
    CMainControlPanel* panel = OpenWindow(frame);
    ASSERT_EQ(m_wall->Display(0).State().values["QMI"], "HM2");

    // The display held HDMI2 before its standby and comes up on HDMI1.
    m_wall->Display(0).UpdateState([](SimDisplayState& state) {
        state.power = 1;
        state.values["QMI"] = "HM1";
    });
    panel->GetDlgItemAs<QPushButton>(CMainControlPanel::kPowerOnId)->click();
    EXPECT_EQ(m_wall->Display(0).State().power, 2);
    EXPECT_GE(CountReceived(m_wall->Display(0), "IMS:HM2"), 1);
    EXPECT_EQ(m_wall->Display(0).State().values["QMI"], "HM2");

    // On the held input already: no input is sent.
    m_wall->Display(0).ClearReceived();
    m_wall->Display(0).UpdateState([](SimDisplayState& state) { state.power = 1; });
    panel->GetDlgItemAs<QPushButton>(CMainControlPanel::kPowerOnId)->click();
    EXPECT_EQ(CountReceived(m_wall->Display(0), "PON"), 1);
    EXPECT_EQ(CountReceived(m_wall->Display(0), "IMS"), 0);
    frame.close();
}
