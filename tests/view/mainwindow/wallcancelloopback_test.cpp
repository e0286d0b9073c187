// A Cancel clicked in the progress of Save all, the exit save or Load all, with every display's
// answer held at that moment: after a save the file and every display are as they were; after
// Load all each display holds, for each value, its own or the file's, none is left in calibration
// mode, and the message names each display that did not get everything. The Cancel comes while the
// first requests go out, inside a white-balance calibration bracket and late in the job. Each
// display is compared whole with what it held, and asked over its protocol for its calibration
// mode, on-screen display, eco mode, colour temperature and picture mode. The saves run with a test
// pattern showing on the first display, which its read's picture-mode switches end.
// Three type-4 displays on loopback, 127.0.251.x.

#include "app/displaycodes.h"
#include "app/stringtable.h"
#include "app/textsubstitution.h"
#include "platform/clock.h"
#include "tests/simstatecompare.h"
#include "tests/threadtimeclock.h"
#include "tests/view/common/userinput.h"
#include "tests/view/simwallwindowtest.h"
#include "view/common/progressdialog.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/mainwindow/mainframewallcommands.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

using quilvane::test::UserChoose;
using quilvane::test::UserClick;

namespace {

constexpr size_t kDisplays = 3;

// Holds the wall's answers: each display's first request for which at(display, number, request)
// is true (number counts the display's requests from 1) waits unanswered, on the display's own
// thread, until Release; the display has not acted on it until then.
class HeldAnswers {
public:
    using At = std::function<bool(size_t display, size_t number, const std::string& request)>;

    HeldAnswers(CSimDisplayWall& wall, At at) : m_wall(wall), m_state(std::make_shared<State>())
    {
        for (size_t i = 0; i < wall.Count(); ++i) {
            wall.Display(i).SetRequestObserver([state = m_state, at, i](const std::vector<uint8_t>& wire) {
                std::unique_lock lock(state->lock);
                const size_t number = ++state->requests[i];
                if (state->released || state->heldAt.count(i) != 0 ||
                    !at(i, number, std::string(wire.begin(), wire.end()))) {
                    return;
                }
                state->heldAt[i] = number;
                state->Wait(lock);
            });
        }
    }
    ~HeldAnswers()
    {
        Release();
        for (size_t i = 0; i < m_wall.Count(); ++i) {
            m_wall.Display(i).SetRequestObserver(nullptr);
        }
    }
    HeldAnswers(const HeldAnswers&) = delete;
    HeldAnswers& operator=(const HeldAnswers&) = delete;

    size_t Held() const
    {
        const std::lock_guard lock(m_state->lock);
        return m_state->heldAt.size();
    }
    // The number of the display's request that was held; 0: none.
    size_t HeldAt(size_t display) const
    {
        const std::lock_guard lock(m_state->lock);
        const auto found = m_state->heldAt.find(display);
        return found == m_state->heldAt.end() ? 0 : found->second;
    }
    void Release() { m_state->Release(); }

private:
    struct State : AnswerGate {
        std::map<size_t, size_t> requests;
        std::map<size_t, size_t> heldAt;
    };
    CSimDisplayWall& m_wall;
    std::shared_ptr<State> m_state;
};

// When the user clicks Cancel: the request each display holds, given how many requests the whole
// job sends to each.
struct Moment {
    const char* name;
    std::function<HeldAnswers::At(const std::vector<size_t>& whole)> at;
};

const Moment kFirstRequests{"first requests", [](const std::vector<size_t>&) {
                                return [](size_t display, size_t number, const std::string&) {
                                    return number == display + 1;
                                };
                            }};
// The first display holds the request that opens its first calibration bracket (sent, not yet
// acted on), the others a request or more inside it.
const Moment kInCalibration{"in calibration", [](const std::vector<size_t>&) {
                                auto opened = std::make_shared<std::map<size_t, size_t>>();
                                return [opened](size_t display, size_t number, const std::string& request) {
                                    if (opened->count(display) == 0 && request.find("VWB:CAL1") != std::string::npos) {
                                        (*opened)[display] = number;
                                    }
                                    const auto found = opened->find(display);
                                    return found != opened->end() && number == found->second + 2 * display;
                                };
                            }};
const Moment kLate{"late", [](const std::vector<size_t>& whole) {
                       return [whole](size_t display, size_t number, const std::string&) {
                           return number == whole.at(display) * 4 / 5 + display;
                       };
                   }};

// The display refuses every request to leave calibration mode (ERR2), or, refuses false, takes
// them again.
void RefuseLeavingCalibration(CSimDisplay& display, bool refuses)
{
    const SimTextHandler answer = CSimDisplay::DefaultTextHandlers().at("VWB");
    if (!refuses) {
        display.SetTextHandler("VWB", answer);
        return;
    }
    display.SetTextHandler("VWB", [answer](SimDisplayState& s, const SimTextRequest& r) {
        if (r.parameter == "CAL0") {
            SimTextResult refused;
            refused.error = "ERR2";
            return refused;
        }
        return answer(s, r);
    });
}

// The display that refuses in a row that has one.
constexpr size_t kRefusing = 1;

// The display whose pattern generator shows a pattern while the saves run. Here a picture-mode
// switch ends the pattern: what a read switched off, the save is to put back.
constexpr size_t kPatternShowing = 0;

void EndPatternOnPictureModeSwitch(CSimDisplay& display)
{
    const SimTextHandler answer = CSimDisplay::DefaultTextHandlers().at("VPC");
    display.SetTextHandler("VPC", [answer](SimDisplayState& s, const SimTextRequest& r) {
        const SimTextResult result = answer(s, r);
        const auto pattern = s.values.find("$SP");
        if (result.error.empty() && r.parameter.rfind("MEN", 0) == 0 && pattern != s.values.end() &&
            pattern->second.rfind("PTN1", 0) == 0) {
            pattern->second = "PTN0";
        }
        return result;
    });
}

// What the user would look at, as the display answers it over its protocol.
std::string Asked(CSimDisplay& display)
{
    std::string text;
    for (const char* query : {"QWB:CAL", "QSP:OSD", "QSU:ECS", "QPC:TMP", "QPC:MEN"}) {
        text += std::string(query) + "=" + AskText(display, query) + "\n";
    }
    return text;
}

// The display's requests from number from (1 on), one a line.
std::string RequestsFrom(const CSimDisplay& display, size_t from)
{
    const std::vector<std::vector<uint8_t>> frames = display.Received();
    std::string text;
    for (size_t i = from == 0 ? 0 : from - 1; i < frames.size(); ++i) {
        text += "  " + std::to_string(i + 1) + ": ";
        for (const uint8_t byte : frames[i]) {
            text += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
        }
        text += "\n";
    }
    return text;
}

class WallCancelTest : public SimWallWindowTest {
protected:
    void SetUp() override
    {
        SimWallWindowTest::SetUp();
        ASSERT_TRUE(m_folder.isValid());
    }

    // The wall as the user finds it: each display shows the menu, eco mode on, 9300K, not in
    // calibration mode; the window open with every display checked.
    CMainFrameWallCommands* OpenWall(CMainFrame& frame, int first)
    {
        SimWallSetup setup;
        setup.prepare = [](size_t, CSimDisplay& display) {
            display.UpdateState([](SimDisplayState& s) {
                s.values["QSP:OSD"] = "1";
                s.values["QSU:ECS"] = "1";
                s.values["QPC:TMP"] = "093";
                s.values["QWB:CAL"] = "0";
            });
        };
        StartWall(4, kDisplays, "127.0.251." + std::to_string(first), setup);
        if (HasFatalFailure()) {
            return nullptr;
        }
        OpenWindow(frame);
        CMainFrameWallCommands* wall = frame.WallCommands();
        wall->messageBox = m_boxes.Box();
        wall->chooseFile = [this](bool, const std::string&) { return m_path; };
        return wall;
    }

    // Until the window's own reads after a job are over.
    static void Idle()
    {
        SettleEvents();
        EXPECT_TRUE(ProcessEventsUntil([] { return OpenWaitDialogs() == 0; }));
        SettleEvents();
    }

    // The window forgets what it read, so that the next job reads every display afresh.
    void Reload(CMainFrame& frame)
    {
        ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kReloadId));
        Idle();
    }

    std::vector<SimDisplayState> States() const
    {
        std::vector<SimDisplayState> states;
        for (size_t i = 0; i < kDisplays; ++i) {
            states.push_back(m_wall->Display(i).State());
        }
        return states;
    }
    void PutStates(const std::vector<SimDisplayState>& states)
    {
        for (size_t i = 0; i < kDisplays; ++i) {
            m_wall->Display(i).UpdateState([&](SimDisplayState& s) { s = states[i]; });
        }
    }

    // Runs a job whole from start (a click), the displays' records cleared first: the requests
    // each display received.
    std::vector<size_t> RunWhole(const std::function<void()>& start)
    {
        for (size_t i = 0; i < kDisplays; ++i) {
            m_wall->Display(i).ClearReceived();
        }
        m_boxes.shown.clear();
        start();
        std::vector<size_t> counts;
        for (size_t i = 0; i < kDisplays; ++i) {
            counts.push_back(m_wall->Display(i).Received().size());
        }
        Idle();
        return counts;
    }

    // Runs the job from start, every display's answer held at the moment, and clicks the progress
    // dialog's Cancel once every display waits for its held answer; the answers go out once the
    // click has reached the dialog. Returns where each display was held (0: not held).
    std::vector<size_t> RunAndCancel(const std::function<void()>& start, const HeldAnswers::At& at,
                                     const QString& screenshot = {})
    {
        for (size_t i = 0; i < kDisplays; ++i) {
            m_wall->Display(i).ClearReceived();
        }
        m_boxes.shown.clear();
        HeldAnswers held(*m_wall, at);
        bool clicked = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<CProgressDialog*>(QApplication::activeModalWidget());
            auto* cancel = dialog ? dialog->findChild<QPushButton*>(QStringLiteral("ctl2")) : nullptr;
            if (clicked || cancel == nullptr || !cancel->isEnabled() || held.Held() < kDisplays) {
                return;
            }
            clicked = true;
            if (!screenshot.isEmpty()) {
                EXPECT_TRUE(dialog->grab().save(ScreenshotPath(screenshot)));
            }
            QTimer::singleShot(0, &watch, [&held] { held.Release(); });
            EXPECT_TRUE(UserClick(cancel));
        });
        watch.start(5);
        start();
        watch.stop();
        held.Release();
        EXPECT_TRUE(clicked) << "the displays were not all held while the progress showed";
        std::vector<size_t> heldAt;
        for (size_t i = 0; i < kDisplays; ++i) {
            heldAt.push_back(held.HeldAt(i));
        }
        Idle();
        return heldAt;
    }

    std::string Address(size_t index) const { return m_wall->Endpoint(index).Address(); }

    RecordingCommands m_commands;
    ScriptedBoxes m_boxes;
    QTemporaryDir m_folder;
    std::string m_path = m_folder.path().toStdString() + "/wall.dsi";
    ThreadTimeClock m_readersClock;
    ScopedClock m_useClock{m_readersClock};
};

}  // namespace

// Save all after Reload, cancelled at each moment, and the exit save of the current inputs,
// cancelled inside a calibration bracket and late: no message, the file as it was, every display as
// it was before the job, the test pattern the read ended shown again. Where a display refuses to
// leave calibration mode, Save all and the exit save alike name it with it.
TEST_F(WallCancelTest, ACancelledSaveLeavesTheFileAndEveryDisplayAsTheyWere)
{
    CMainFrame frame(m_commands);
    CMainFrameWallCommands* wall = OpenWall(frame, 1);
    ASSERT_NE(wall, nullptr);
    const auto saveAll = [&] { EXPECT_TRUE(ClickToolBar(frame, CMainFrame::kSaveAllId)); };
    // A test pattern chosen in the main panel for the first display: a read that switches its
    // picture modes puts it back, also when cancelled.
    EndPatternOnPictureModeSwitch(m_wall->Display(kPatternShowing));
    auto* patterns = frame.View()->MainControlPanel()->GetDlgItemAs<QComboBox>(CMainControlPanel::kTestPatternId);
    ASSERT_NE(patterns, nullptr);
    ASSERT_TRUE(UserChoose(patterns, patterns->findData(QVariant::fromValue<qint64>(TestPatternRed))));
    Idle();
    ASSERT_EQ(m_wall->Display(kPatternShowing).State().values["$SP"].rfind("PTN1", 0), 0U) << "no pattern shows";
    ASSERT_NO_FATAL_FAILURE(Reload(frame));
    const std::vector<size_t> whole = RunWhole(saveAll);
    ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
    const std::string file = ReadFile(m_path);
    ASSERT_FALSE(file.empty());
    const std::vector<SimDisplayState> before = States();
    std::vector<std::string> askedBefore;
    for (size_t i = 0; i < kDisplays; ++i) {
        ASSERT_GT(CountReceived(m_wall->Display(i), "VWB:CAL1"), 0) << "the save's read opens no calibration bracket";
        askedBefore.push_back(Asked(m_wall->Display(i)));
        ASSERT_EQ(askedBefore.back(), "QWB:CAL=0\nQSP:OSD=1\nQSU:ECS=1\nQPC:TMP=093\nQPC:MEN=" +
                                          AskText(m_wall->Display(i), "QPC:MEN") + "\n");
    }

    // Each row: Save all or the exit save, the moment of the Cancel, and whether the second display
    // refuses to leave calibration mode: it is then named with it, and the others are as they were.
    struct Row {
        bool exit;
        const Moment& moment;
        bool refusing;
    };
    const std::string leftInCalibration = "\n" + Address(kRefusing) + ": " +
                                          SubstituteText(TextByKey("Save.LeftSwitched"), {"WhiteBalanceCalibration=ON"});
    for (const Row& row : {Row{false, kFirstRequests, false}, Row{false, kInCalibration, false},
                           Row{false, kLate, false}, Row{false, kInCalibration, true}, Row{true, kInCalibration, false},
                           Row{true, kInCalibration, true}, Row{true, kLate, false}}) {
        SCOPED_TRACE(std::string(row.exit ? "exit save, " : "save all, ") + row.moment.name +
                     (row.refusing ? ", refused" : ""));
        PutStates(before);
        ASSERT_NO_FATAL_FAILURE(Reload(frame));
        RefuseLeavingCalibration(m_wall->Display(kRefusing), row.refusing);
        const std::vector<size_t> heldAt = RunAndCancel(
            [&] {
                if (row.exit) {
                    ExitWithSave(frame, wall, 0);
                } else {
                    saveAll();
                }
            },
            row.moment.at(whole));
        RefuseLeavingCalibration(m_wall->Display(kRefusing), false);
        std::vector<std::string> told;
        if (row.exit) {
            told.emplace_back("Question.ExitApp");
        }
        if (row.refusing) {
            told.push_back(SubstituteText(TextByKey("Error.SaveCancelledLeftSwitched"), {leftInCalibration}));
        }
        EXPECT_EQ(m_boxes.shown, told);
        EXPECT_TRUE(ReadFile(m_path) == file) << "the file was written";
        EXPECT_EQ(frame.isVisible(), true);
        for (size_t i = 0; i < kDisplays; ++i) {
            SCOPED_TRACE(Address(i) + " held at request " + std::to_string(heldAt[i]) + ", the requests from it on:\n" +
                         RequestsFrom(m_wall->Display(i), heldAt[i]));
            const bool refused = row.refusing && i == kRefusing;
            EXPECT_EQ(Changed(before[i], m_wall->Display(i).State()), refused ? "QWB:CAL: 0 -> 1\n" : "");
            std::string asked = askedBefore[i];
            if (refused) {
                asked.replace(0, 9, "QWB:CAL=1");
            }
            EXPECT_EQ(Asked(m_wall->Display(i)), asked);
        }
        if (HasFailure()) {
            break;
        }
    }
    wall->askSaveAtExit = [](int&) { return false; };
    frame.close();
}

// Load all of a file saved from the same wall with other values (6500K, eco off, another
// contrast), cancelled at each moment: each display holds its own value or the file's for every
// value, none is in calibration mode, and the message names every display, each held before it
// got everything.
TEST_F(WallCancelTest, ACancelledLoadLeavesEachValueItsOwnOrTheFilesAndNamesEveryDisplay)
{
    CMainFrame frame(m_commands);
    ASSERT_NE(OpenWall(frame, 11), nullptr);
    const auto loadAll = [&] { EXPECT_TRUE(ClickToolBar(frame, CMainFrame::kLoadAllId)); };

    // The file, saved while the displays held the other values.
    const std::vector<SimDisplayState> found = States();
    for (size_t i = 0; i < kDisplays; ++i) {
        m_wall->Display(i).UpdateState([](SimDisplayState& s) {
            s.values["QPC:TMP"] = "065";
            s.values["QSU:ECS"] = "0";
            s.values["QPC:PIC"] = "061";
        });
    }
    ASSERT_NO_FATAL_FAILURE(Reload(frame));
    RunWhole([&] { EXPECT_TRUE(ClickToolBar(frame, CMainFrame::kSaveAllId)); });
    ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});

    // A first whole load makes each display keep a value for each colour temperature and mode it
    // was switched to, which it answers from its defaults until then: that is no change of the
    // display's, and the displays are as they were found beside those.
    PutStates(found);
    ASSERT_NO_FATAL_FAILURE(Reload(frame));
    RunWhole(loadAll);
    std::vector<SimDisplayState> before;
    for (size_t i = 0; i < kDisplays; ++i) {
        before.push_back(Overlaid(m_wall->Display(i).State(), found[i]));
    }
    // A whole load from the displays as they were: what it leaves.
    PutStates(before);
    ASSERT_NO_FATAL_FAILURE(Reload(frame));
    std::vector<std::string> askedBefore;
    for (size_t i = 0; i < kDisplays; ++i) {
        askedBefore.push_back(Asked(m_wall->Display(i)));
    }
    const std::vector<size_t> whole = RunWhole(loadAll);
    ASSERT_EQ(m_boxes.shown,
              (std::vector<std::string>{"Question.SetBulkDisplaySetting", "Success.SetBulkDisplaySetting"}));
    const std::vector<SimDisplayState> afterWhole = States();
    std::vector<std::string> askedWhole;
    for (size_t i = 0; i < kDisplays; ++i) {
        ASSERT_GT(CountReceived(m_wall->Display(i), "VWB:CAL1"), 0) << "the load opens no calibration bracket";
        askedWhole.push_back(Asked(m_wall->Display(i)));
        ASSERT_EQ(AskText(m_wall->Display(i), "QPC:TMP"), "065");
        ASSERT_EQ(AskText(m_wall->Display(i), "QSU:ECS"), "0");
        ASSERT_EQ(AskText(m_wall->Display(i), "QSP:OSD"), "1");
    }

    // Each row: the moment of the Cancel, and whether the second display refuses to leave
    // calibration mode: it is then named with it, and the others hold their own or the file's.
    struct Row {
        const Moment& moment;
        bool refusing;
    };
    for (const Row& row : {Row{kFirstRequests, false}, Row{kInCalibration, false}, Row{kLate, false},
                           Row{kInCalibration, true}}) {
        SCOPED_TRACE(std::string(row.moment.name) + (row.refusing ? ", refused" : ""));
        PutStates(before);
        ASSERT_NO_FATAL_FAILURE(Reload(frame));
        RefuseLeavingCalibration(m_wall->Display(kRefusing), row.refusing);
        const std::vector<size_t> heldAt =
            RunAndCancel(loadAll, row.moment.at(whole),
                         row.refusing ? QStringLiteral("wallcancel-load-progress.png") : QString());
        RefuseLeavingCalibration(m_wall->Display(kRefusing), false);
        std::string named;
        for (size_t i = 0; i < kDisplays; ++i) {
            named += "\n" + Address(i);
            // A load names what it was left in by the value the switch set, as a save does.
            if (row.refusing && i == kRefusing) {
                named += " (" + SubstituteText(TextByKey("Load.LeftSwitched"), {"WhiteBalanceCalibration=ON"}) + ")";
            }
        }
        const std::string told = SubstituteText(TextByKey("Error.LoadCancelled"), {named});
        EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.SetBulkDisplaySetting", told}));
        for (size_t i = 0; i < kDisplays; ++i) {
            SCOPED_TRACE(Address(i) + " held at request " + std::to_string(heldAt[i]) + ", the requests from it on:\n" +
                         RequestsFrom(m_wall->Display(i), heldAt[i]));
            const bool refused = row.refusing && i == kRefusing;
            const SimDisplayState now = m_wall->Display(i).State();
            EXPECT_EQ(Neither(before[i], afterWhole[i], now), refused ? "QWB:CAL: 0 / 0 / 1\n" : "");
            const std::string asked = Asked(m_wall->Display(i));
            EXPECT_EQ(asked.compare(0, 10, refused ? "QWB:CAL=1\n" : "QWB:CAL=0\n"), 0) << asked;
            EXPECT_EQ(NeitherLine(askedBefore[i], askedWhole[i], asked), refused ? "QWB:CAL=1\n" : "")
                << "asked now:\n" << asked << "before:\n" << askedBefore[i] << "after a whole load:\n" << askedWhole[i];
        }
        if (HasFailure()) {
            break;
        }
    }
    frame.close();
}
