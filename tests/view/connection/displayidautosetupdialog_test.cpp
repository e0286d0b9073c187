// The display-ID auto setup over the simulated daisy chain (and one display on loopback): the
// set-up frames of each model, the status poll of model type 4 on the fake clock, the question
// and the outcome messages.

#include "app/stringtable.h"
#include "platform/networkadapters.h"
#include "sim/simlanendpoint.h"
#include "tests/programtimeclock.h"
#include "tests/view/common/userinput.h"
#include "tests/view/connection/rs232ctestsupport.h"
#include "view/common/editex.h"
#include "view/connection/displayidautosetupdialog.h"
#include "view/connection/displayidautosetuptablanpanel.h"
#include "view/connection/displayidautosetuptabrs232panel.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <mutex>

namespace {

struct AutoSetupUnderTest {
    explicit AutoSetupUnderTest(int modelType, int tab = 1, int comPort = kTestComPort) : dialog(nullptr)
    {
        AutoSetupPreset preset;
        preset.modelType = modelType;
        preset.tabIndex = tab;
        preset.comPort = comPort;
        PresetAutoSetupDialog(dialog, preset);
        dialog.messageBox = boxes.Box();
        dialog.show();
    }
    QComboBox* Combo(int id) const { return dialog.GetDlgItemAs<QComboBox>(id); }
    void Start() { dialog.GetDlgItemAs<QPushButton>(CDisplayIdAutoSetupDialog::kStartId)->click(); }
    // The message shown after the question.
    std::string Outcome() const { return boxes.shown.size() < 2 ? std::string() : boxes.shown[1].text; }

    CDisplayIdAutoSetupDialog dialog;
    ScriptedMessageBoxes boxes;
};

// A QAI handler answering from a script (the last answer repeats) and noting when each query came.
struct StatusScript {
    std::deque<std::string> answers;
    std::vector<uint64_t> times;
    std::mutex lock;

    SimTextHandler Handler(FakeClock& clock)
    {
        return [this, &clock](SimDisplayState&, const SimTextRequest&) {
            const std::lock_guard guard(lock);
            times.push_back(clock.TickCount64());
            SimTextResult result;
            result.query = true;
            result.value = answers.front();
            if (answers.size() > 1) {
                answers.pop_front();
            }
            return result;
        };
    }
};

}  // namespace

TEST_F(SerialChainTest, ModelFourPollsTheStatusEveryThreeSecondsUntilItEnds)
{
    struct Case {
        std::deque<std::string> answers;
        size_t queries;
        const char* outcome;
    };
    const Case cases[] = {
        {{"1", "1", "1", "0"}, 4, "AutoIDSetup.CompletedIDAutoSetup"},
        {{"2"}, 1, "Error.FailIDAutoSetup"},
        {{"1"}, 40, "Error.FailIDAutoSetup"},
        {{"15"}, 1, "Error.FailIDAutoSetup"},
    };
    StartChain(4, {5});
    ModelType.store(4);
    // The display stamps each query on the program's own schedule, so that the machine's load,
    // which decides how many of the line's wait slices pass before the display has read a frame,
    // does not move the stamps. Each answer takes a known time on that schedule, so that a
    // cycle timed from the reply before it instead of from its own start comes late by it.
    ProgramTimeClock programTime(m_clock);
    ScopedClockSwap swap(programTime, m_clock);
    constexpr uint64_t kAnswerMs = 400;
    Display().SetAnswerTime(&m_clock, kAnswerMs);
    for (const Case& c : cases) {
        StatusScript script;
        script.answers = c.answers;
        Display().SetTextHandler("QAI", script.Handler(m_clock));
        m_chain->ClearReceived();
        AutoSetupUnderTest t(4);
        t.Combo(CDisplayIdAutoSetupDialog::kDisplayIdComboId)->setCurrentIndex(4);
        const uint64_t started = m_clock.TickCount64();
        t.Start();

        EXPECT_EQ(t.Outcome(), std::string(c.outcome)) << c.answers.front();
        EXPECT_FALSE(t.dialog.isVisible());
        const auto frames = Frames();
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames[0], TextFrame("AID:00511"));
        EXPECT_EQ(Count(IdFrame(5, "QAI")), c.queries);
        EXPECT_EQ(frames.size(), c.queries + 1);
        ASSERT_EQ(script.times.size(), c.queries);
        // A cycle starts 3000 ms after the start of the one before, the first 3000 ms after the
        // poll starts, which is when the set-up frame's answer came.
        uint64_t previous = started + kAnswerMs;
        for (size_t i = 0; i < script.times.size(); ++i) {
            EXPECT_EQ(script.times[i] - previous, 3000u) << "query " << i;
            previous = script.times[i];
        }
    }
}

TEST_F(SerialChainTest, OtherModelsSendTheirSetupFrameWithoutConfirmation)
{
    struct Case {
        int modelType;
        int network;  // combo item: 0 Yes, 1 No
        const char* frame;
        bool interfaceShown;
    };
    const Case cases[] = {
        {10, 1, "SID:AUS0010", false},
        {11, 0, "SID:AUS0011", false},
        {30, 0, "SID:MAS00111", true},
        {29, 1, "SID:MAS00101", true},
    };
    StartChain(4, {1});
    for (const Case& c : cases) {
        ModelType.store(c.modelType);
        m_chain->ClearReceived();
        AutoSetupUnderTest t(c.modelType);
        EXPECT_EQ(t.dialog.GetDlgItem(CDisplayIdAutoSetupDialog::kInterfaceComboId)->isVisible(), c.interfaceShown);
        EXPECT_EQ(t.dialog.InterfaceLabel()->isVisible(), c.interfaceShown);
        t.Combo(CDisplayIdAutoSetupDialog::kNetworkComboId)->setCurrentIndex(c.network);
        t.Start();
        EXPECT_EQ(Frames(), std::vector<std::string>{TextFrame(c.frame)}) << c.modelType;
        EXPECT_EQ(t.Outcome(), std::string("AutoIDSetup.CompletedIDAutoSetupCmdSend"));
    }
}

TEST_F(SerialChainTest, CancelledQuestionSendsNothingAndAPortThatCannotOpenFails)
{
    StartChain(4, {1});
    ModelType.store(10);
    {
        AutoSetupUnderTest t(10);
        t.boxes.answers = {IDCANCEL};
        t.Start();
        EXPECT_TRUE(t.dialog.isVisible());
        ASSERT_EQ(t.boxes.shown.size(), 1u);
        EXPECT_EQ(t.boxes.shown[0].style & MB_TYPEMASK, MB_OKCANCEL);
        const std::string name = CDisplayIdAutoSetupDialog::RepresentativeModelName(10);
        EXPECT_FALSE(name.empty());
        EXPECT_NE(t.boxes.shown[0].text.find(name), std::string::npos);
        EXPECT_TRUE(Frames().empty());
    }
    {
        AutoSetupUnderTest t(10);
        // The port goes away between listing and the start.
        setenv("QUILVANE_COM41", "/nonexistent/quilvane-pty", 1);
        t.Start();
        EXPECT_EQ(t.Outcome(), std::string("Error.FailIDAutoSetup"));
        EXPECT_TRUE(Frames().empty());
    }
}

TEST_F(SerialChainTest, TheOptionMenuOpensTheAutoSetupWithTheRs232cPort)
{
    StartChain(4, {3});
    StatusScript script;
    script.answers = {"0"};
    Display().SetTextHandler("QAI", script.Handler(m_clock));
    GetUserSettings().tarselModelType = 4;
    CConnectSettingDialog dialog(nullptr, 0);
    ScriptedMessageBoxes boxes;
    dialog.messageBox = boxes.Box();
    dialog.show();
    ASSERT_EQ(ModelType.load(), 4);
    QTimer::singleShot(0, [] {
        auto* autoSetup = qobject_cast<CDisplayIdAutoSetupDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(autoSetup, nullptr);
        EXPECT_EQ(autoSetup->Rs232Panel().ComPortNumber(), kTestComPort);
        autoSetup->GetDlgItemAs<QComboBox>(CDisplayIdAutoSetupDialog::kDisplayIdComboId)->setCurrentIndex(2);
        autoSetup->GetDlgItemAs<QPushButton>(CDisplayIdAutoSetupDialog::kStartId)->click();
    });
    dialog.MenuItem(CConnectSettingDialog::kMenuAutoSettings)->trigger();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, std::string("AutoIDSetup.CompletedIDAutoSetup"));
    EXPECT_EQ(Frames(), (std::vector<std::string>{TextFrame("AID:00311"), IdFrame(3, "QAI")}));
}

TEST_F(ConnectDialogTest, LanPageReplacesNoAddressByTheAdaptersNetworkAndPollsWithoutPrefix)
{
    ScopedNetworkAdapters adapters{{NetworkAdapterAddress{"eth0", "192.168.10.23", "255.255.255.0", false, true}}};
    {
        AutoSetupUnderTest t(4, 0);
        auto* address = t.dialog.LanPanel().GetDlgItemAs<QLineEdit>(CDisplayIdAutoSetupTabLanPanel::kAddressId);
        auto* port = t.dialog.LanPanel().GetDlgItemAs<CEditEx>(CDisplayIdAutoSetupTabLanPanel::kPortId);
        EXPECT_EQ(address->text(), "192.168.10.1");
        EXPECT_EQ(port->text(), "1024");
        EXPECT_TRUE(t.dialog.LanPanel().isVisible());
        EXPECT_FALSE(t.dialog.Rs232Panel().isVisible());
    }

    SimDisplayConfig config;
    config.address = "127.0.89.1";
    auto display = std::make_shared<CSimDisplay>(config);
    CSimLanEndpoint endpoint("127.0.89.1", 1024, 0);
    endpoint.AddDisplay(display);
    std::string error;
    ASSERT_TRUE(endpoint.Start(error)) << error;
    FakeClock clock(5000);
    ScopedClock scoped(clock);
    StatusScript script;
    script.answers = {"1", "0"};
    display->SetTextHandler("QAI", script.Handler(clock));
    ModelType.store(4);

    AutoSetupPreset preset;
    preset.modelType = 4;
    preset.tabIndex = 0;
    preset.startAddress = Ipv4Address{127, 0, 89, 1};
    preset.port = 1024;
    CDisplayIdAutoSetupDialog dialog(nullptr);
    PresetAutoSetupDialog(dialog, preset);
    ScriptedMessageBoxes boxes;
    dialog.messageBox = boxes.Box();
    dialog.show();
    dialog.GetDlgItemAs<QPushButton>(CDisplayIdAutoSetupDialog::kStartId)->click();
    endpoint.Stop();

    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, std::string("AutoIDSetup.CompletedIDAutoSetup"));
    size_t queries = 0;
    for (const auto& wire : display->Received()) {
        const std::string text(wire.begin(), wire.end());
        EXPECT_EQ(text.find("AD94;"), std::string::npos) << text;
        queries += text.find("QAI") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(queries, 2u);
}

// An address typed with a part missing or empty is told as malformed before the question, and
// nothing is sent: filled up with zeros it would have set up whatever answers at 127.0.89.0.
// A whole address, typed with leading zeros, still reaches its display.
TEST_F(ConnectDialogTest, AMalformedLanAddressIsToldAsSuchAndNothingIsSent)
{
    using quilvane::test::UserClick;
    using quilvane::test::UserType;
    FakeClock clock(5000);
    ScopedClock scoped(clock);
    ModelType.store(4);
    struct Sim {
        explicit Sim(const char* address) : display(std::make_shared<CSimDisplay>(Config(address))), endpoint(address, 1024, 0)
        {
            endpoint.AddDisplay(display);
            std::string error;
            EXPECT_TRUE(endpoint.Start(error)) << error;
        }
        ~Sim() { endpoint.Stop(); }
        static SimDisplayConfig Config(const char* address)
        {
            SimDisplayConfig config;
            config.address = address;
            return config;
        }
        std::shared_ptr<CSimDisplay> display;
        CSimLanEndpoint endpoint;
    };
    Sim zero("127.0.89.0");
    Sim whole("127.0.89.2");
    StatusScript script;
    script.answers = {"0"};
    whole.display->SetTextHandler("QAI", script.Handler(clock));

    for (const char* typed : {"127.0.89", "127.0.89.", "127..89.0", "127.0.89.256"}) {
        SCOPED_TRACE(typed);
        AutoSetupUnderTest t(4, 0);
        auto* address = t.dialog.LanPanel().GetDlgItemAs<QLineEdit>(CDisplayIdAutoSetupTabLanPanel::kAddressId);
        ASSERT_TRUE(UserType(address, typed));
        ASSERT_EQ(address->text(), typed);
        ASSERT_TRUE(UserClick(t.dialog.GetDlgItemAs<QPushButton>(CDisplayIdAutoSetupDialog::kStartId)));
        ASSERT_EQ(t.boxes.shown.size(), 1u);
        EXPECT_EQ(t.boxes.shown[0].text, std::string("Error.LanAddressInvalid"));
        EXPECT_TRUE(t.dialog.isVisible());
    }
    EXPECT_EQ(zero.endpoint.ConnectionCount(), 0);
    EXPECT_TRUE(zero.display->Received().empty());

    AutoSetupUnderTest t(4, 0);
    auto* address = t.dialog.LanPanel().GetDlgItemAs<QLineEdit>(CDisplayIdAutoSetupTabLanPanel::kAddressId);
    ASSERT_TRUE(UserType(address, "127.000.089.002"));
    ASSERT_TRUE(UserClick(t.dialog.GetDlgItemAs<QPushButton>(CDisplayIdAutoSetupDialog::kStartId)));
    ASSERT_EQ(t.boxes.shown.size(), 2u);
    EXPECT_EQ(t.boxes.shown[1].text, std::string("AutoIDSetup.CompletedIDAutoSetup"));
    EXPECT_GT(whole.endpoint.ConnectionCount(), 0);
    EXPECT_EQ(zero.endpoint.ConnectionCount(), 0);
}

// "0x0a.0.0.1" typed by keys: the edit drops the letters and shows "00.0.0.1", an address in
// 0.0.0.0/8, where no display has its address. It is told as malformed before the question, so
// nothing is sent (the question, were it asked, is cancelled: no display is contacted either way).
TEST_F(ConnectDialogTest, AnAddressInTheZeroNetworkTypedByKeysIsToldAsMalformedAndNothingIsSent)
{
    using quilvane::test::UserClick;
    using quilvane::test::UserType;
    ModelType.store(4);
    AutoSetupUnderTest t(4, 0);
    t.boxes.answers = {IDCANCEL};
    auto* address = t.dialog.LanPanel().GetDlgItemAs<QLineEdit>(CDisplayIdAutoSetupTabLanPanel::kAddressId);
    ASSERT_TRUE(UserType(address, "0x0a.0.0.1"));
    ASSERT_EQ(address->text(), "00.0.0.1");
    ASSERT_TRUE(UserClick(t.dialog.GetDlgItemAs<QPushButton>(CDisplayIdAutoSetupDialog::kStartId)));
    ASSERT_EQ(t.boxes.shown.size(), 1u);
    EXPECT_EQ(t.boxes.shown[0].text, std::string("Error.LanAddressInvalid"));
    EXPECT_TRUE(t.dialog.isVisible());
}
