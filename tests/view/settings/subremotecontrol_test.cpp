// The remote-control page used as a person would: its buttons, keyboard and console against a
// simulated display on an RS-232C chain behind a pseudo-terminal (COM 98, display ID 5) and
// against a simulated wall on loopback (block 127.0.98.x). A screenshot of the page with console
// lines is saved for a person to look at.

#include "app/modelcatalog.h"
#include "app/pendrelhelper.h"
#include "control/commandinfo.h"
#include "control/textframe.h"
#include "model/command/displaycommandmanager.h"
#include "model/pellardisplaydevice.h"
#include "platform/clock.h"
#include "platform/programfolder.h"
#include "sim/simdisplaywall.h"
#include "sim/simserialchain.h"
#include "tests/platform/tempfolder.h"
#include "tests/view/mainwindow/mainwindowtestsupport.h"
#include "tests/view/settings/settingspagetestsupport.h"
#include "tests/view/simwallsupport.h"
#include "view/common/editex.h"
#include "view/mainwindow/messageedit.h"
#include "view/settings/subcontrolpanel.h"
#include "view/settings/subremotecontrol.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// StartChain opens this port, and the variable QUILVANE_COM98, which it sets and TearDown clears,
// spells out the same number, so the two must change together.
constexpr int kComPort = 98;

// Puts the start byte 0x02 and the end byte 0x03 round a request. ChainFrames returns received
// frames with both bytes still in place, so an expected frame can be compared with them whole.
std::string Frame(const std::string& body)
{
    return "\x02" + body + "\x03";
}

// The trace log released whatever the test's outcome, so that the next test starts its own.
struct ReleaseTrace {
    // A failed ASSERT returns from the test at once, and a destructor still runs then. When the
    // test gets to its end it has already called Release itself, so this is a second call.
    ~ReleaseTrace() { GetPendrelHelper().Release(); }
};

// A query the simulated display answers with "reply".
void AnswerConsoleQuery(CSimDisplay& display)
{
    // The answer shows up as "QAB:reply" in the console line of a serial display and as bare
    // "reply" in that of a LAN display.
    display.SetTextHandler("QAB", [](SimDisplayState&, const SimTextRequest&) {
        return SimTextResult{true, "reply", ""};
    });
}

// A test picks its model first, then starts either the chain or the wall, and then has a page,
// because the simulated display, the program's device and the page's layout all depend on the
// model type of that moment. The simulators stay null in tests that need none, and TearDown takes
// down whatever was started.
class RemoteControlTest : public MainWindowTest {
protected:
    void TearDown() override
    {
        // The panel goes first, while the devices and simulators its page works with still exist.
        // The devices go next, and the simulators stop only when no device is left to talk to
        // them.
        m_panel.reset();
        ClearDevices();
        DisconnectDisplayCommands();
        if (m_chain) {
            m_chain->Stop();
        }
        if (m_wall) {
            m_wall->Stop();
        }
        // The environment belongs to the whole process, so a later test would otherwise still find
        // the path of this test's pseudo-terminal.
        unsetenv("QUILVANE_COM98");
        MainWindowTest::TearDown();
    }

    void UseModel(int modelType)
    {
        // Assigning alone would build the new scope before destroying the old one, and whatever
        // the old destructor does to the model type would then come after the new value was set.
        m_model.reset();
        m_model = std::make_unique<ScopedModelType>(modelType);
    }

    // One simulated display with ID 5 behind COM 98, and the program's checked display on that
    // port (with ID programId, none when not given).
    CPellarDisplayDevice& StartChain(std::optional<int> programId = 5)
    {
        SimDisplayConfig config;
        config.displayId = 5;
        config.modelType = ModelType.load();
        m_simDisplay = std::make_shared<CSimDisplay>(config);
        m_chain = std::make_unique<CSimSerialChain>();
        m_chain->AddDisplay(m_simDisplay);
        std::string error;
        EXPECT_TRUE(m_chain->Start(error)) << error;
        // A request left unanswered moves the fake clock on by 11000, so code that measures its
        // wait by this clock sees the time pass without a real delay. The hook uses m_clock, which
        // therefore has to outlive the chain.
        m_chain->SetUnansweredHook([this](int) { m_clock.Advance(11000); });
        // The path is asked for once the chain has started, and the variable has to be in place
        // before OpenSerial below opens the port. The last argument replaces a value that is
        // already set.
        setenv("QUILVANE_COM98", m_chain->SlavePath().c_str(), 1);
        ConnectDisplayCommands(GetDisplayDeviceManager());
        std::unique_ptr<CDisplayDevice> device = GetDisplayDeviceManager().CreateDevice(ModelType.load());
        EXPECT_EQ(device->OpenSerial(SerialPortSettings{kComPort, 500}), 0);
        // Without an ID the program sends its requests bare, "QAB" instead of "AD94;RAD:005;QAB",
        // while the simulated display keeps ID 5 in both cases.
        if (programId) {
            device->SetDisplayId(*programId);
        }
        device->SetSelected(true);
        // The manager takes the device over and the local pointer is empty afterwards, so only the
        // returned pointer may be used from here on.
        CDisplayDevice* added = GetDisplayDeviceManager().AppendDevice(std::move(device));
        GetDisplayDeviceManager().SetCurrentDevice(added);
        // The cast is unchecked: it relies on CreateDevice making a CPellarDisplayDevice for the
        // model types the tests use here.
        return static_cast<CPellarDisplayDevice&>(*added);
    }

    // Two LAN displays (ID 1 and 2) from firstAddress on, both checked, each prepared; the
    // remote page shown in the sub-control panel.
    CSubRemoteControl& OpenLanPage(const std::string& firstAddress, const std::function<void(CSimDisplay&)>& prepare)
    {
        // Callers switch to LAN mode with a ScopedConnectionMode before they call this, and keep
        // that object until the test ends.
        ConnectDisplayCommands(GetDisplayDeviceManager());
        SimWallSetup setup;
        // The lambda holds prepare by reference, so it may be called only while this function is
        // running.
        setup.prepare = [&](size_t, CSimDisplay& display) { prepare(display); };
        StartSimWall(m_wall, 5, 2, firstAddress, setup);
        for (CDisplayDevice* device : GetDisplayDeviceManager().GetDevices()) {
            device->SetSelected(true);
        }
        // Just the first display becomes the current one. The console goes by the check marks
        // instead, which is why the LAN tests expect a line from both.
        GetDisplayDeviceManager().SetCurrentDevice(GetDisplayDeviceManager().GetDeviceAt(0));
        CSubRemoteControl& page = MakePage();
        m_panel->resize(780, 600);
        m_panel->show();
        m_panel->SelectTabAsUser(3);
        // The wait also proves that tab 3 is the remote page, since no other tab would make it
        // visible.
        EXPECT_TRUE(ProcessEventsUntil([&] { return page.isVisible(); }));
        return page;
    }

    // The sub-control panel of the model with its remote page set up (not shown).
    CSubRemoteControl& MakePage() { return MakeSubPanelPage<CSubRemoteControl>(m_panel, m_commands, m_boxes); }

    // Gives the frames received since the last ClearReceived, in order and with their control
    // bytes. It needs a chain, so StartChain must have run.
    std::vector<std::string> ChainFrames() const
    {
        std::vector<std::string> frames;
        for (const auto& frame : m_chain->Received()) {
            frames.emplace_back(frame.begin(), frame.end());
        }
        return frames;
    }

    // The result is null when the layout has no such button, so a test may use it directly only
    // for buttons its model has.
    static QPushButton* Button(CSubRemoteControl& page, int id) { return page.ControlAs<QPushButton>(id); }

    // Types a console text and sends it with Enter in the command edit, as a person would.
    static void SendConsoleText(CSubRemoteControl& page, const QString& text)
    {
        auto* enable = page.ControlAs<QCheckBox>(CSubRemoteControl::kConsoleEnableId);
        // A click toggles the box, so clicking it again for a second text would switch the console
        // off.
        if (!enable->isChecked()) {
            enable->click();
        }
        auto* edit = page.ControlAs<CEditEx>(CSubRemoteControl::kCommandEditId);
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Declared before m_scopedClock, which refers to it. Members are destroyed in reverse order,
    // so the fake clock is still there when the scope ends.
    FakeClock m_clock{5000};
    ScopedClock m_scopedClock{m_clock};
    // Tests that don't call UseModel run with model type 5.
    std::unique_ptr<ScopedModelType> m_model = std::make_unique<ScopedModelType>(5);
    std::shared_ptr<CSimDisplay> m_simDisplay;
    std::unique_ptr<CSimSerialChain> m_chain;
    std::unique_ptr<CSimDisplayWall> m_wall;
    RecordingCommands m_commands;
    ScriptedBoxes m_boxes;
    // Declared after m_commands and m_boxes, which the page is made with, so that it would also be
    // destroyed before them.
    std::unique_ptr<CSubControlPanel> m_panel;
};

TEST_F(RemoteControlTest, ControlAndVolumeButtonsPutTheirKeysOnTheWire)
{
    UseModel(30);  // layout 406: with the volume buttons
    StartChain();
    CSubRemoteControl& page = MakePage();
    ASSERT_EQ(page.TemplateId(), 406);
    const std::pair<int, std::string> keys[] = {
        {CSubRemoteControl::kEnterId, "A30049"}, {CSubRemoteControl::kLeftId, "A3004E"},
        {CSubRemoteControl::kUpId, "A3004A"},    {CSubRemoteControl::kRightId, "A3004F"},
        {CSubRemoteControl::kDownId, "A3004B"},  {CSubRemoteControl::kReturnId, "A300D4"},
        {CSubRemoteControl::kVolumeUpId, "A30002"}, {CSubRemoteControl::kVolumeDownId, "A30003"},
    };
    for (const auto& [id, code] : keys) {
        SCOPED_TRACE(id);
        // Frames pile up in the chain, so each button starts from an empty list.
        m_chain->ClearReceived();
        Button(page, id)->click();
        // Enter, for example, must give 0x02, "AD94;RAD:005;ZRM:A30049", 0x03. Comparing the whole
        // list also catches a second frame or a missing one.
        EXPECT_EQ(ChainFrames(), std::vector<std::string>{Frame("AD94;RAD:005;ZRM:" + code)});
    }
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(RemoteControlTest, ArrowIconsAreOwnSixteenPixelArrows)
{
    CSubRemoteControl& page = MakePage();
    for (int id : {CSubRemoteControl::kLeftId, CSubRemoteControl::kRightId, CSubRemoteControl::kUpId,
                   CSubRemoteControl::kDownId}) {
        QPushButton* button = Button(page, id);
        ASSERT_FALSE(button->icon().isNull()) << id;
        // value(0) gives an invalid size for an empty list instead of reading past its end, so an
        // icon without sizes fails the comparison.
        EXPECT_EQ(button->icon().availableSizes().value(0), QSize(16, 16));
        EXPECT_FALSE(button->toolTip().isEmpty());
    }
    EXPECT_TRUE(page.ControlAs<QPushButton>(CSubRemoteControl::kVolumeUpId) == nullptr);  // layout 386
}

TEST_F(RemoteControlTest, PictureSwitchesTheOsdOnBeforeSettingThePictureModeAgain)
{
    CPellarDisplayDevice& display = StartChain();
    // The display starts with its OSD off, so the page's query has to lead to the switching frame.
    m_simDisplay->UpdateState([](SimDisplayState& s) { s.values["QSP:OSD"] = "0"; });
    CSubRemoteControl& page = MakePage();
    Button(page, CSubRemoteControl::kMenuButtonIds[0])->click();
    const std::vector<std::string> frames = ChainFrames();
    ASSERT_EQ(frames.size(), 4u) << ::testing::PrintToString(frames);
    EXPECT_EQ(frames[0], Frame("AD94;RAD:005;QSP:OSD"));
    EXPECT_EQ(frames[1], Frame("AD94;RAD:005;OSP:OSD1"));
    // The literal is split because a hex escape takes in every hex digit after it, and "AD94"
    // would become part of \x02. The 21 characters are the start byte, 13 for "AD94;RAD:005;" and
    // 7 for "QPC:MEN"; what follows them is left open.
    EXPECT_EQ(frames[2].substr(0, 21), "\x02" "AD94;RAD:005;QPC:MEN");
    EXPECT_EQ(frames[3].substr(0, 21), "\x02" "AD94;RAD:005;VPC:MEN");
    // The program's own device object must know the new OSD state too, not just the simulated
    // display.
    EXPECT_EQ(display.GetOnScreenDisplay(), 1);
    EXPECT_EQ(page.MenuPosition(), 0);
    EXPECT_TRUE(m_boxes.shown.empty());

    // OSD already on: no switch; a failing OSD query leaves the display alone.
    m_chain->ClearReceived();
    Button(page, CSubRemoteControl::kMenuButtonIds[1])->click();
    // The first click left the simulated OSD on, so the switching frame drops out and four frames
    // become three.
    EXPECT_EQ(ChainFrames().size(), 3u) << ::testing::PrintToString(ChainFrames());
    m_chain->ClearReceived();
    SimFault fault;
    fault.kind = SimFaultKind::ErrorReply;
    fault.errorWord = "ERR1";
    // The fault hits one request, the OSD query. Later requests would be answered, so a single
    // frame on the wire shows that the page itself stopped.
    fault.times = 1;
    m_simDisplay->SetFault(fault);
    Button(page, CSubRemoteControl::kMenuButtonIds[0])->click();
    EXPECT_EQ(ChainFrames(), std::vector<std::string>{Frame("AD94;RAD:005;QSP:OSD")});
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"Error.InvalidOperation"});
}

TEST_F(RemoteControlTest, ConsoleListsTheRepliesBySerialId)
{
    StartChain();
    AnswerConsoleQuery(*m_simDisplay);
    CSubRemoteControl& page = MakePage();
    SendConsoleText(page, "QAB");
    // The console's answer comes in through the event loop, so the test has to process events
    // before it can look at the lines.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !page.ResponseLines().empty(); }));
    EXPECT_EQ(ChainFrames(), std::vector<std::string>{Frame("AD94;RAD:005;QAB")});
    // A stored line ends with CR LF, while the text edit gives back its line break as a single
    // "\n".
    EXPECT_EQ(page.ResponseLines(), std::vector<std::string>{"ID:005->QAB:reply\r\n"});
    EXPECT_EQ(page.ControlAs<QPlainTextEdit>(CSubRemoteControl::kResponseEditId)->toPlainText(),
              "ID:005->QAB:reply\n");
    // A console text may change anything on the display, so sending one marks the cached values
    // for reading again.
    EXPECT_TRUE(page.TakeReCacheFlag());
}

TEST_F(RemoteControlTest, ConsoleWritesMinusOneForADisplayWithoutId)
{
    StartChain(std::nullopt);
    AnswerConsoleQuery(*m_simDisplay);
    CSubRemoteControl& page = MakePage();
    SendConsoleText(page, "QAB");
    ASSERT_TRUE(ProcessEventsUntil([&] { return !page.ResponseLines().empty(); }));
    EXPECT_EQ(ChainFrames(), std::vector<std::string>{Frame("QAB")});
    // The missing ID is written as -1 padded with zeros to three characters, the same width as
    // "005".
    EXPECT_EQ(page.ResponseLines(), std::vector<std::string>{"ID:-01->QAB:reply\r\n"});
}

TEST_F(RemoteControlTest, ConsoleRefusesTextThatCouldEndTheFrame)
{
    StartChain();
    CSubRemoteControl& page = MakePage();
    const std::string longest(static_cast<size_t>(CSubRemoteControl::kMaxCommandTextLength), 'A');
    // A text may be sent when it has 1 to kMaxCommandTextLength characters and no control
    // character. The case with a zero byte is built with its length, 3, because a plain literal
    // would end at that byte.
    const struct {
        std::string text;
        bool sendable;
    } cases[] = {
        {"QAB", true},
        {"QAB\x03" "DDS", false},
        {"QAB\r", false},
        {"QAB\x7F", false},
        {std::string("Q\0B", 3), false},
        {longest, true},
        {longest + "A", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CSubRemoteControl::IsSendableCommandText(c.text), c.sendable) << ::testing::PrintToString(c.text);
    }
    // The longest text still fits one frame with the display-ID prefix.
    _CommandInfo record;
    // Goes in as the capacity of the buffer and is passed on below as the length of the finished
    // frame.
    int length = kCommandFrameCapacity;
    ASSERT_EQ(FrameTextCommand(longest, {}, {}, record.request.data(), &length), 0);
    int prefixed = 0;
    // Source and target are the same buffer, so the prefix is added in place. "AD94;RAD:005;"
    // takes 13 characters, and kMaxCommandTextLength has to leave room for them.
    EXPECT_EQ(AddDisplayIdPrefix(5, record.request.data(), length, record.request.data(), &prefixed), 0);

    // Typed into the console: nothing reaches the display, the page says why, nothing is marked.
    for (const char* text : {"QAB\x03" "DDS", "QAB\rDDS"}) {
        m_chain->ClearReceived();
        SendConsoleText(page, QString::fromLatin1(text));
        // There is no event to wait for when nothing should happen, so a few rounds give a wrongly
        // sent frame the chance to show up.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        EXPECT_TRUE(ChainFrames().empty()) << ::testing::PrintToString(ChainFrames());
        EXPECT_TRUE(page.ResponseLines().empty());
        // The reason stands in the response edit only. ResponseLines stays empty because it holds
        // display answers.
        EXPECT_FALSE(page.ControlAs<QPlainTextEdit>(CSubRemoteControl::kResponseEditId)->toPlainText().isEmpty());
    }
    EXPECT_FALSE(page.TakeReCacheFlag());
    CSubRemoteControl::DisplayList displays = CSubRemoteControl::CheckedDisplays();
    ASSERT_EQ(displays.size(), 1u);
    int lines = 0;
    // This call goes round the edit and the page: OnSendCommand has to refuse the text on its own,
    // with a negative result, no line reported and no frame sent.
    EXPECT_LT(CSubRemoteControl::OnSendCommand(displays, "QAB\x03", [&](const std::string&) { ++lines; }), 0);
    EXPECT_EQ(lines, 0);
    EXPECT_TRUE(ChainFrames().empty());
}

TEST_F(RemoteControlTest, OnlyRecallAndReturnLeaveTheCachesTrusted)
{
    UseModel(30);
    AddDevice(1);  // not checked: the jobs have nothing to do
    CSubRemoteControl& page = MakePage();
    for (int id : {CSubRemoteControl::kMenuButtonIds[5], CSubRemoteControl::kReturnId}) {
        Button(page, id)->click();
        EXPECT_FALSE(page.TakeReCacheFlag()) << id;
    }
    for (int id : {1317, 1418, 1363, 1464, 1465, CSubRemoteControl::kEnterId, CSubRemoteControl::kLeftId,
                   CSubRemoteControl::kUpId, CSubRemoteControl::kRightId, CSubRemoteControl::kDownId,
                   CSubRemoteControl::kVolumeUpId, CSubRemoteControl::kVolumeDownId}) {
        Button(page, id)->click();
        EXPECT_TRUE(page.TakeReCacheFlag()) << id;
        // Taking the flag clears it, so the second call gives false and the next button starts
        // unmarked.
        EXPECT_FALSE(page.TakeReCacheFlag()) << id;
    }
    EXPECT_TRUE(m_boxes.shown.empty());

    // Leaving the page: after RECALL and RETURN alone no question, after a key the question.
    const int remoteTab = 3;
    m_panel->SelectTabAsUser(remoteTab);
    for (const int id : {CSubRemoteControl::kMenuButtonIds[5], CSubRemoteControl::kReturnId, CSubRemoteControl::kUpId}) {
        SCOPED_TRACE(id);
        m_boxes.shown.clear();
        Button(page, id)->click();
        // The answer has to be ready before the tab changes, because the question comes up during
        // that call.
        m_boxes.answers = {7};
        m_panel->SelectTabAsUser(0);
        const bool asks = id == CSubRemoteControl::kUpId;
        EXPECT_EQ(m_boxes.shown, asks ? std::vector<std::string>{"Remote.ReCache"} : std::vector<std::string>{});
        // Back to the remote page, so that the next button is again followed by leaving it.
        m_panel->SelectTabAsUser(remoteTab);
    }
}

TEST_F(RemoteControlTest, TabWalksTheMenuButtonsTheModelHas)
{
    for (const int model : {20, 5}) {
        SCOPED_TRACE(model);
        UseModel(model);
        CSubRemoteControl& page = MakePage();
        QPushButton* option = Button(page, 1465);
        // isHidden tells whether the button itself was hidden. The panel isn't shown here, so
        // isVisible would be false for both models.
        EXPECT_EQ(option->isHidden(), model == 20);
        std::vector<int> positions;
        for (int i = 0; i < 6; ++i) {
            // The key goes to the same button each time, so the walk must follow the page's own
            // menu position and not the keyboard focus.
            QTest::keyClick(Button(page, 1317), Qt::Key_Tab);
            // The position is -1 until a menu button has been reached, and the first Tab takes it
            // to 0.
            ASSERT_TRUE(ProcessEventsUntil([&] { return page.MenuPosition() >= 0; }));
            positions.push_back(page.MenuPosition());
            for (int j = 0; j < 3; ++j) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
        }
        // Model 20 has no button at position 4, so Tab goes from 3 to 5 and the sixth press wraps
        // round to 0. Model 5 has all six and gets to 5 with the sixth press.
        const std::vector<int> expected =
            model == 20 ? std::vector<int>{0, 1, 2, 3, 5, 0} : std::vector<int>{0, 1, 2, 3, 4, 5};
        EXPECT_EQ(positions, expected);
    }
}

TEST_F(RemoteControlTest, ArrowKeysPressTheControlButtonsUntilTheConsoleIsOn)
{
    StartChain();
    CSubRemoteControl& page = MakePage();
    // The key is sent to a menu button, yet it must give the same frame as a click on the left
    // arrow, code A3004E.
    QTest::keyClick(Button(page, 1317), Qt::Key_Left);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !ChainFrames().empty(); }));
    EXPECT_EQ(ChainFrames(), std::vector<std::string>{Frame("AD94;RAD:005;ZRM:A3004E")});

    // With the console on, the keys stay the dialog's own.
    page.ControlAs<QCheckBox>(CSubRemoteControl::kConsoleEnableId)->click();
    m_chain->ClearReceived();
    QTest::keyClick(Button(page, 1317), Qt::Key_Left);
    QTest::keyClick(Button(page, 1317), Qt::Key_Tab);
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_TRUE(ChainFrames().empty());
    // Tab didn't move through the menu either: -1 is the position before any menu button was used.
    EXPECT_EQ(page.MenuPosition(), -1);
}

TEST_F(RemoteControlTest, AFailureIsReportedOnceUnlessPositionWasReachedByTab)
{
    StartChain();
    SimFault fault;  // every request refused
    fault.kind = SimFaultKind::ErrorReply;
    fault.errorWord = "ERR1";
    m_simDisplay->SetFault(fault);
    CSubRemoteControl& page = MakePage();
    Button(page, 1363)->click();
    // Comparing the whole list makes sure that one click gives one message, even though every
    // request is refused.
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"Error.InvalidOperation"});
    // Tab from PICTURE (0) and AUDIO (1) reaches POSITION (2): no message for it.
    m_boxes.shown.clear();
    Button(page, 1418)->click();
    // The click on AUDIO was only needed to reach position 1, so the message it caused is dropped
    // before the Tab that is being tested.
    m_boxes.shown.clear();
    QTest::keyClick(Button(page, 1317), Qt::Key_Tab);
    // The position alone isn't enough: the commands must have been sent, and so refused, before a
    // missing message means anything.
    ASSERT_TRUE(ProcessEventsUntil([&] { return page.MenuPosition() == 2 && page.CommandsSent(); }));
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_TRUE(m_boxes.shown.empty());
    // RECALL failing still shows the message.
    Button(page, 1466)->click();
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"Error.InvalidOperation"});
}

TEST_F(RemoteControlTest, ConsoleOverLanNamesTheDisplayByAddressAndShowsOnScreen)
{
    ScopedConnectionMode lan{kConnectionModeLan};
    CSubRemoteControl& page = OpenLanPage("127.0.98.1", AnswerConsoleQuery);
    SendConsoleText(page, "QAB");
    ASSERT_TRUE(ProcessEventsUntil([&] { return page.ResponseLines().size() == 2; }));
    // Each checked display gives a line with its address, and unlike on the serial line the query
    // text "QAB" isn't repeated.
    EXPECT_EQ(page.ResponseLines(),
              (std::vector<std::string>{"IP:127.0.98.1->reply\r\n", "IP:127.0.98.2->reply\r\n"}));
    EXPECT_EQ(page.ControlAs<QPlainTextEdit>(CSubRemoteControl::kResponseEditId)->toPlainText(),
              "IP:127.0.98.1->reply\nIP:127.0.98.2->reply\n");
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_panel->grab().save(ScreenshotPath("remote-control-page.png")));
    m_panel->hide();
}

TEST_F(RemoteControlTest, ConsoleShowsTheAnswerOfADisplayThatRefusesAndLogsIt)
{
    ScopedConnectionMode lan{kConnectionModeLan};
    TempFolder folder;
    CPendrelHelper& trace = GetPendrelHelper();
    ASSERT_TRUE(trace.LoadFromFolder(GetProgramFolder(), "libqv_test_pendrel.so"));
    ASSERT_TRUE(trace.StartLogger(folder.Path()));
    // Declared after folder and so destroyed before it: the log is released while its temporary
    // folder still exists.
    const ReleaseTrace releaseTrace;
    CSubRemoteControl& page = OpenLanPage("127.0.155.1", [](CSimDisplay& display) {
        display.SetTextHandler("QAB", [](SimDisplayState&, const SimTextRequest&) {
            SimTextResult refused;
            // Only the error word is set. The console shows it in the place where a reply would
            // stand.
            refused.error = "ERR2";
            return refused;
        });
    });
    SendConsoleText(page, "QAB");
    ASSERT_TRUE(ProcessEventsUntil([&] { return page.ResponseLines().size() == 2; }));
    EXPECT_EQ(page.ResponseLines(),
              (std::vector<std::string>{"IP:127.0.155.1->ERR2\r\n", "IP:127.0.155.2->ERR2\r\n"}));
    EXPECT_TRUE(m_boxes.shown.empty());
    // A command-log line for each refusing display, in the panel's log view.
    const auto logged = [&](const std::string& address) {
        for (const std::string& entry : m_panel->LogView()->Lines().Lines()) {
            // Address and error word have to be in the same entry, otherwise entries about
            // different displays could add up to a match.
            if (entry.find(address) != std::string::npos && entry.find("ERR2") != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    // The log view may be filled later than the console, so the entries are waited for, and the
    // log text is printed if they don't come.
    EXPECT_TRUE(ProcessEventsUntil([&] { return logged("127.0.155.1") && logged("127.0.155.2"); }))
        << m_panel->LogView()->toPlainText().toStdString();
    m_panel->hide();
    // Released before the file is read, so that the logger is done with it.
    trace.Release();
    const std::string log = TempFolder::ReadFile(folder / "trace.log");
    EXPECT_NE(log.find("|127.0.155.1|0|"), std::string::npos) << log;
    EXPECT_NE(log.find("|127.0.155.2|0|"), std::string::npos) << log;
    EXPECT_NE(log.find("|Send Command|"), std::string::npos) << log;
}

}  // namespace
