// The other-settings page inside the real main window against a simulated wall of three LAN
// displays on loopback (block 127.0.92.x), used as a person would: a typed value reaches the
// display at once with AutoTransfer on, waits for the manual transfer with it off, and the
// backup-input transfer sends the chosen mode to every checked display. Screenshots of the page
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
        EXPECT_EQ(AskText(display, "QSU:LNG"), language.word);
        // The program's copy follows the display, and a read of the display gives the language back.
        EXPECT_TRUE(ProcessEventsUntil([&] { return Device(0).GetOsdLanguage() == OSDLanguage(language.code); }))
            << static_cast<int>(Device(0).GetOsdLanguage().value_or(OSDLanguage(-1)));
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
