// The other-settings page inside the real main window against a simulated wall of three LAN
// displays on loopback (block 127.0.92.x), used as a person would: a typed value reaches the
// display at once with AutoTransfer on, waits for the manual transfer with it off, and the
// backup-input transfer sends the chosen mode to every checked display; a value the display did
// not tell shows nothing and its transfer sends nothing for it. Screenshots of the page
// for model types 20 and 4 are saved for a person to look at.

#include "app/stringtable.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "tests/view/settings/otherpageloopbacksupport.h"
#include "view/common/editex.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/settings/settingspagebase.h"
#include "view/settings/subotherpellarpanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <map>
#include <string>
#include <vector>

namespace {

class SubOtherPellarLoopbackTest : public OtherPageLoopbackTest<CSubOtherPellarPanel> {};

int Count(const std::vector<std::string>& calls, const std::string& call)
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

}  // namespace

TEST_F(SubOtherPellarLoopbackTest, AChangeReachesTheDisplayAtOnceOrWithTheManualTransfer)
{
    StartWall(5, "127.0.92.1");
    RecordingCommands commands;
    CMainFrame frame(commands);
    CSubOtherPellarPanel& page = OpenOtherPage(frame);
    CPellarDisplayDevice& current = Device(0);
    ASSERT_EQ(GetDisplayDeviceManager().GetCurrentDevice(), &current);
    {
        const auto lock = current.Lock();
        current.SetHorizontalPosition(40);
        current.SetInputChangeMode(2);
        current.SetBackupInputSetting(2, 1, 2);
        current.SetAutoSwitchBackMode(0);
    }
    page.UpdateFromDevice();
    ASSERT_EQ(AutoTransfer.load(), 1);

    // AutoTransfer on: the typed H position is one batch, and its frame reaches the display.
    CEditEx* hPos = page.Edit(CSubOtherPellarPanel::kHPositionId);
    ASSERT_TRUE(hPos->isEnabled());
    m_wall->Display(0).ClearReceived();
    commands.calls.clear();
    // The offscreen platform activates no window by itself.
    QApplication::setActiveWindow(&frame);
    ASSERT_TRUE(hPos->isVisible());
    hPos->setFocus();
    ASSERT_TRUE(ProcessEventsUntil([&] { return hPos->hasFocus(); })) << QApplication::focusWidget();
    hPos->selectAll();
    QTest::keyClicks(hPos, "45");
    page.Edit(CSubOtherPellarPanel::kVPositionId)->setFocus();  // leaving the edit reports the change
    // The set goes after the read of the value it replaces (kept for Undo).
    ASSERT_TRUE(ProcessEventsUntil([&] { return !FramesWith(m_wall->Display(0), "DGE:HPO").empty(); }));
    EXPECT_EQ(Count(commands.calls, "QueueBatch"), 1);
    EXPECT_NE(FramesWith(m_wall->Display(0), "DGE:HPO").front().find("45"), std::string::npos);
    EXPECT_TRUE(FramesWith(m_wall->Display(1), "HPO").empty());

    // AutoTransfer off: the change is held; the manual transfer sends it and empties the copy.
    auto* autoTransfer = frame.View()->MainControlPanel()->GetDlgItemAs<QCheckBox>(CMainControlPanel::kAutoTransferId);
    ASSERT_TRUE(quilvane::test::UserClick(autoTransfer));
    ASSERT_EQ(AutoTransfer.load(), 0);
    page.ClearEditData();
    commands.calls.clear();
    m_wall->Display(0).ClearReceived();
    auto* autoSwitchBack = page.ControlAs<QComboBox>(CSubOtherPellarPanel::kAutoSwitchBackId);
    ASSERT_TRUE(quilvane::test::UserChoose(autoSwitchBack, autoSwitchBack->findData(QVariant::fromValue<qint64>(1))));
    EXPECT_EQ(Count(commands.calls, "QueueBatch"), 0);
    EXPECT_TRUE(page.HasEditData());
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_TRUE(FramesWith(m_wall->Display(0), "SBI").empty());
    ASSERT_TRUE(quilvane::test::UserClick(
        frame.View()->MainControlPanel()->GetDlgItem(CMainControlPanel::kManualTransferId)));
    EXPECT_FALSE(page.HasEditData());
    ASSERT_TRUE(ProcessEventsUntil([&] { return !FramesWith(m_wall->Display(0), "SBI").empty(); }));
    EXPECT_EQ(Count(commands.calls, "QueueBatch"), 1);
    frame.close();
}

// Every menu language a user picks by its name goes to the display as that language's word, the
// display holds it, and the program reads it back as the language picked.
TEST_F(SubOtherPellarLoopbackTest, EveryMenuLanguageReachesTheDisplayAsItsWord)
{
    StartWall(5, "127.0.92.51");
    RecordingCommands commands;
    CMainFrame frame(commands);
    CSubOtherPellarPanel& page = OpenOtherPage(frame);
    ASSERT_EQ(AutoTransfer.load(), 1);
    const struct {
        int code;
        const char* name;
        const char* word;
    } languages[] = {
        // The display starts at English (UK): it comes last, as a change.
        {1, "Language.German", "DEU"},   {2, "Language.French", "FRA"},     {3, "Language.Italian", "ITA"},
        {4, "Language.Spanish", "ESP"},  {5, "Language.English_US", "USA"}, {6, "Language.Chinese", "CHA"},
        {7, "Language.Japanese", "JPN"}, {8, "Language.Russian", "RUS"},    {0, "Language.English_UK", "ENG"},
    };
    auto* combo = page.ControlAs<QComboBox>(1189);
    CSimDisplay& display = m_wall->Display(0);
    for (const auto& language : languages) {
        SCOPED_TRACE(language.word);
        display.ClearReceived();
        ASSERT_TRUE(quilvane::test::UserChoose(combo, QString::fromStdString(TextByKey(language.name))));
        ASSERT_TRUE(ProcessEventsUntil([&] { return !FramesWith(display, "SSU:LNG").empty(); }));
        EXPECT_EQ(FramesWith(display, "SSU:LNG"), std::vector<std::string>{"00SSU:LNG" + std::string(language.word) + "\r"});
        // The program's copy follows the display's answer to the set (the frame is on record when
        // it arrives, the display takes it before it answers); a read of the display gives the
        // language back.
        EXPECT_TRUE(ProcessEventsUntil([&] { return Device(0).GetOsdLanguage() == OSDLanguage(language.code); }))
            << static_cast<int>(Device(0).GetOsdLanguage().value_or(OSDLanguage(-1)));
        EXPECT_EQ(AskText(display, "QSU:LNG"), language.word);
        int read = -1;
        EXPECT_EQ(theDisplayCommandControlPellar.GetOsdLanguage(&Device(0), &read), 0);
        EXPECT_EQ(read, language.code);
    }
    EXPECT_TRUE(FramesWith(m_wall->Display(1), "LNG").empty());
    frame.close();
}

TEST_F(SubOtherPellarLoopbackTest, TheBackupTransferSendsTheModeToEveryCheckedDisplay)
{
    StartWall(5, "127.0.92.11");
    RecordingCommands commands;
    CMainFrame frame(commands);
    CSubOtherPellarPanel& page = OpenOtherPage(frame);
    ShowBackupInput(page, 1, 1, 2, 0, 0);
    ExpectNormalBackupTransfer(frame, page, 9, 1);
    frame.close();
}

// The current display refuses every clock query; the others answer. The presentation-time group
// then shows nothing for the clock (no fall-back day, time or date as if read), its untouched
// transfer sends no clock to any checked display and each keeps its own. What the user fills in
// goes out to every checked display, and only that: on model type 4 a day alone sends the day
// and leaves every display's time as it is. A screenshot of each page with its clock unknown is
// saved for a person to look at.
TEST_F(SubOtherPellarLoopbackTest, AClockTheDisplayDidNotTellShowsNothingAndOnlyWhatTheUserFillsInIsSent)
{
    const struct {
        int model;
        const char* address;
        std::vector<int> dateCombos;  // year, month, date; none on the week clock
        uint64_t assumedPart;         // which fall-back marks the read has ended
    } cases[] = {{4, "127.0.92.51", {}, 0}, {20, "127.0.92.61", {1445, 1203, 1446}, 1}};
    const std::vector<std::string> clockQueries{"QIM:DAY", "QIM:NOW", "QIM:DAT"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        StartWall(c.model, c.address);
        m_wall->Display(0).SetTextHandler("QIM", [](SimDisplayState&, const SimTextRequest&) {
            return SimTextResult{false, "", "ERR3"};
        });
        {
            RecordingCommands commands;
            CMainFrame frame(commands);
            CSubOtherPellarPanel& page = OpenOtherPage(frame);
            const auto readEnded = [&] {
                return c.assumedPart == 0 ? Device(0).IsPresentDayAssumed() && Device(0).IsPresentTimeAssumed()
                                          : Device(0).IsPresentDateAssumed();
            };
            ASSERT_TRUE(ProcessEventsUntil(readEnded));
            SettleEvents();
            // From now on the display answers, so that the test can ask it what it holds.
            m_wall->Display(0).SetTextHandler("QIM", CSimDisplay::DefaultTextHandlers().at("QIM"));
            // What every display holds before, asked over its own protocol.
            std::vector<std::map<std::string, std::string>> before(3);
            for (size_t i = 0; i < 3; ++i) {
                for (const std::string& query : clockQueries) {
                    before[i][query] = AskText(m_wall->Display(i), query);
                }
            }
            std::vector<int> clockCombos = c.model == 4 ? std::vector<int>{1185} : c.dateCombos;
            clockCombos.insert(clockCombos.end(), {1187, 1188});
            for (int id : clockCombos) {
                auto* combo = page.ControlAs<QComboBox>(id);
                ASSERT_NE(combo, nullptr) << id;
                EXPECT_EQ(combo->currentIndex(), -1) << id << ": " << combo->currentText().toStdString();
                EXPECT_TRUE(combo->currentText().isEmpty()) << id;
                EXPECT_TRUE(combo->isEnabled()) << id;  // the user may fill it in
            }
            auto* transfer = page.ControlAs<QPushButton>(1182);
            ASSERT_NE(transfer, nullptr);
            EXPECT_FALSE(transfer->isEnabled());
            SaveScreenshot(page, QStringLiteral("other-page-unknown-clock-model%1.png").arg(c.model));

            // Every display checked; the untouched transfer sends no clock.
            ASSERT_TRUE(quilvane::test::UserClick(frame.View()->MainControlPanel()->GetDlgItem(CMainControlPanel::kAllOnId)));
            SettleEvents();
            for (size_t i = 0; i < 3; ++i) {
                m_wall->Display(i).ClearReceived();
            }
            EXPECT_FALSE(quilvane::test::UserClick(transfer));  // refused while disabled
            SettleEvents();
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_TRUE(FramesWith(m_wall->Display(i), "TIM").empty()) << i;
                for (const std::string& query : clockQueries) {
                    EXPECT_EQ(AskText(m_wall->Display(i), query), before[i][query]) << i << " " << query;
                }
            }

            const auto choose = [&](int id, int value) {
                auto* combo = page.ControlAs<QComboBox>(id);
                ASSERT_TRUE(quilvane::test::UserChoose(combo, combo->findData(QVariant::fromValue<qint64>(value)))) << id;
                SettleEvents();
            };
            if (c.model == 4) {
                // The day alone: every checked display gets that day, and no time.
                ASSERT_NO_FATAL_FAILURE(choose(1185, 2));
                EXPECT_TRUE(transfer->isEnabled());
                for (size_t i = 0; i < 3; ++i) {
                    m_wall->Display(i).ClearReceived();
                }
                ASSERT_TRUE(quilvane::test::UserClick(transfer));
                SettleEvents();
                for (size_t i = 0; i < 3; ++i) {
                    EXPECT_FALSE(FramesWith(m_wall->Display(i), "TIM:DAY").empty()) << i;
                    EXPECT_TRUE(FramesWith(m_wall->Display(i), "TIM:NOW").empty()) << i;
                    EXPECT_EQ(AskText(m_wall->Display(i), "QIM:DAY"), "WED") << i;
                    if (i > 0) {
                        EXPECT_EQ(AskText(m_wall->Display(i), "QIM:NOW"), before[i]["QIM:NOW"]) << i;
                    }
                }
                // An hour alone is no time yet: nothing more to send until the minute is there.
                ASSERT_NO_FATAL_FAILURE(choose(1187, 8));
                for (size_t i = 0; i < 3; ++i) {
                    EXPECT_TRUE(FramesWith(m_wall->Display(i), "TIM:NOW").empty()) << i;
                }
                ASSERT_NO_FATAL_FAILURE(choose(1188, 30));
            } else {
                ASSERT_NO_FATAL_FAILURE(choose(1445, 2025));
                ASSERT_NO_FATAL_FAILURE(choose(1203, 3));
                ASSERT_NO_FATAL_FAILURE(choose(1446, 14));
                ASSERT_NO_FATAL_FAILURE(choose(1187, 9));
                EXPECT_FALSE(transfer->isEnabled());  // the minute is still missing
                ASSERT_NO_FATAL_FAILURE(choose(1188, 5));
            }
            EXPECT_TRUE(transfer->isEnabled());
            for (size_t i = 0; i < 3; ++i) {
                m_wall->Display(i).ClearReceived();
            }
            ASSERT_TRUE(quilvane::test::UserClick(transfer));
            SettleEvents();
            for (size_t i = 0; i < 3; ++i) {
                if (c.model == 4) {
                    EXPECT_EQ(AskText(m_wall->Display(i), "QIM:DAY"), "WED") << i;
                    EXPECT_EQ(AskText(m_wall->Display(i), "QIM:NOW"), "00830") << i;
                } else {
                    EXPECT_EQ(AskText(m_wall->Display(i), "QIM:DAT"), "202503140905") << i;
                }
            }
            frame.close();
        }
        StopWall();
    }
}

// The current display refuses one query of a group the page transfers (the OSD language, the eco
// mode, the backup input). The group's list shows nothing for it (no first row of the list, no
// value of another display), and its Transfer to Checked, with every display checked, sends
// nothing for it: each display keeps what it holds, asked over its own protocol.
TEST_F(SubOtherPellarLoopbackTest, AGroupValueTheDisplayDidNotTellShowsNothingAndItsTransferSendsNothingForIt)
{
    const struct {
        const char* address;
        const char* command;    // the query refused
        const char* parameter;  // its sub-item ("" for every one)
        int combo;
        int transfer;
        const char* setFrame;  // what a transfer of the value would send
        const char* held;      // the query that tells what a display holds
    } cases[] = {
        {"127.0.92.71", "QSU", "LNG", 1189, 1190, "SSU:LNG", "QSU:LNG"},
        {"127.0.92.81", "QSU", "ECS", 1196, 1194, "SSU:ECS", "QSU:ECS"},
        {"127.0.92.91", "QBI", "", CSubOtherPellarPanel::kInputChangeModeId, CSubOtherPellarPanel::kBackupTransferId,
         "SBI", "QBI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setFrame);
        StartWall(5, c.address);
        // The other displays hold something else than the first row of each list.
        for (size_t i = 1; i < 3; ++i) {
            m_wall->Display(i).UpdateState([](SimDisplayState& state) {
                state.values["QSU:LNG"] = "GER";
                state.values["QSU:ECS"] = "2";
                state.values["QBI:MODE"] = "QIC";
            });
        }
        const std::string parameter = c.parameter;
        const SimTextHandler answer = CSimDisplay::DefaultTextHandlers().at(c.command);
        m_wall->Display(0).SetTextHandler(c.command, [parameter, answer](SimDisplayState& s, const SimTextRequest& r) {
            if (r.parameter.rfind(parameter, 0) == 0) {
                return SimTextResult{false, "", "ERR3"};
            }
            return answer(s, r);
        });
        {
            RecordingCommands commands;
            CMainFrame frame(commands);
            CSubOtherPellarPanel& page = OpenOtherPage(frame);
            const std::string query = std::string(c.command) + (parameter.empty() ? "" : ":" + parameter);
            ASSERT_TRUE(ProcessEventsUntil([&] { return !FramesWith(m_wall->Display(0), query).empty(); }));
            SettleEvents();
            auto* combo = page.ControlAs<QComboBox>(c.combo);
            ASSERT_NE(combo, nullptr);
            EXPECT_EQ(combo->currentIndex(), -1) << combo->currentText().toStdString();

            m_wall->Display(0).SetTextHandler(c.command, answer);  // so that the test can ask it
            std::vector<std::string> before;
            for (size_t i = 0; i < 3; ++i) {
                before.push_back(AskText(m_wall->Display(i), c.held));
            }
            ASSERT_TRUE(quilvane::test::UserClick(frame.View()->MainControlPanel()->GetDlgItem(CMainControlPanel::kAllOnId)));
            SettleEvents();
            for (size_t i = 0; i < 3; ++i) {
                m_wall->Display(i).ClearReceived();
            }
            auto* transfer = page.ControlAs<QPushButton>(c.transfer);
            ASSERT_NE(transfer, nullptr);
            if (transfer->isEnabled()) {
                ASSERT_TRUE(quilvane::test::UserClick(transfer));
            }
            SettleEvents();
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_TRUE(FramesWith(m_wall->Display(i), c.setFrame).empty()) << i;
                EXPECT_EQ(AskText(m_wall->Display(i), c.held), before[i]) << i;
            }
            frame.close();
        }
        StopWall();
    }
}

TEST_F(SubOtherPellarLoopbackTest, ThePositionEditsHaveSpinButtonsAUserCanPress)
{
    StartWall(4, "127.0.92.41");
    RecordingCommands commands;
    CMainFrame frame(commands);
    ExpectPositionSpinButtons(OpenOtherPage(frame));
    frame.close();
}

TEST_F(SubOtherPellarLoopbackTest, ScreenshotsOfThePageForModelTypes20And4)
{
    const struct {
        int model;
        const char* address;
        const char* file;
    } cases[] = {{20, "127.0.92.21", "other-page-model20.png"}, {4, "127.0.92.31", "other-page-model4.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        StartWall(c.model, c.address);
        {
            RecordingCommands commands;
            CMainFrame frame(commands);
            CSubOtherPellarPanel& page = OpenOtherPage(frame);
            {
                const auto lock = Device(0).Lock();
                Device(0).SetInputChangeMode(c.model == 20 ? 3 : 1);
                Device(0).SetBackupInputSetting(c.model == 20 ? 3 : 1, 1, 2);
                Device(0).SetAutoSwitchBackMode(1);
                Device(0).SetEcoMode(0);
                Device(0).SetPowerSave(1);
                Device(0).SetHorizontalPosition(50);
            }
            page.UpdateFromDevice();
            SettleEvents();
            SaveScreenshot(page, QString::fromLatin1(c.file));
            frame.close();
        }
        StopWall();
    }
}
