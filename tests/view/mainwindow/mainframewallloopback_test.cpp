// The File and Edit menus' wall commands against simulated displays on loopback (block
// 127.0.95.x) with the program's clock faked: all new, where each display goes through its reset
// whatever the others answered; load all, which sends a one-device file to the current display,
// refuses an RS-232C file on a LAN wall, names a display whose entry cannot be sent or holds a line
// that cannot be read, sends each copy of an entry a file holds many times with its progress until
// the user cancels and, on model type 13, waits for the restarting displays; and an undo the
// display refuses. Load all of a damaged file on a first-generation wall (127.0.210.x) names only
// the displays whose entries lost something; on a second-generation wall (127.0.217.x) damage that
// once refused the whole file names only its display.

#include "app/messagemanager.h"
#include "control/textframe.h"
#include "model/displaydevicedeserializerpellar.h"
#include "model/displaydeviceserializer.h"
#include "model/pellardisplaydevice.h"
#include "model/wallfilesave.h"
#include "platform/clock.h"
#include "tests/model/dsitestwalls.h"
#include "tests/programtimeclock.h"
#include "tests/threadtimeclock.h"
#include "tests/view/common/userinput.h"
#include "tests/view/simwallwindowtest.h"
#include "view/common/editex.h"
#include "view/common/progressdialog.h"
#include "view/common/tabctrlex.h"
#include "view/mainwindow/mainframewallcommands.h"
#include "view/settings/subpictureadjustmentpellarpanel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>

namespace {

// The messages shown, each display named with why its entry is incomplete ("127.0.21.2 (its entry
// in the file is incomplete: ...)") shown by itself: the tables of damage compare which displays a
// load names; the words of the why are compared by LoadAllReadsEveryEntryButTheDamagedOne.
std::vector<std::string> WithoutWhy(std::vector<std::string> shown)
{
    static const std::string kWhy = " (its entry in the file is incomplete: ";
    for (std::string& text : shown) {
        for (size_t at = text.find(kWhy); at != std::string::npos; at = text.find(kWhy, at)) {
            const size_t end = std::min(text.find('\n', at), text.size());
            if (text[end - 1] != ')')
                break;
            text.erase(at, end - at);
        }
    }
    return shown;
}

// The requests as text, without the LAN framing's digest or end.
std::vector<std::string> ReceivedTexts(const CSimDisplay& display)
{
    std::vector<std::string> texts;
    for (const std::vector<uint8_t>& request : display.Received()) {
        texts.emplace_back(request.begin(), request.end());
    }
    return texts;
}

// Index of the first text at or after from that holds part; texts.size() when none does.
size_t Find(const std::vector<std::string>& texts, const std::string& part, size_t from = 0)
{
    for (size_t i = from; i < texts.size(); ++i) {
        if (texts[i].find(part) != std::string::npos) {
            return i;
        }
    }
    return texts.size();
}

// The parameter after "command:" in a request text, without the trailing CR.
std::string After(const std::string& text, const std::string& command)
{
    const size_t at = text.find(command);
    std::string rest = text.substr(at + command.size());
    rest.erase(std::remove(rest.begin(), rest.end(), '\r'), rest.end());
    return rest;
}

std::string TempFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The file's text with the entry ("[DisplayInfo]" to "[/DisplayInfo]" and its line end) of the
// display at address in place of all its entries, copies times.
std::string WithEntryCopied(const std::string& text, const std::string& address, int copies)
{
    const size_t key = text.find("IPAddress=\"" + address + "\"");
    const size_t at = text.rfind("[DisplayInfo]", key);
    const std::string end = "[/DisplayInfo]\r\n";
    const size_t after = text.find(end, key) + end.size();
    std::string copied = text.substr(0, text.find("[DisplayInfo]"));
    for (int i = 0; i < copies; ++i) {
        copied += text.substr(at, after - at);
    }
    return copied + text.substr(text.rfind(end) + end.size());
}

SimTextResult Refused()
{
    SimTextResult result;
    result.error = "ERR2";
    return result;
}

struct WallFileEntries;

class WallLoopbackTest : public SimWallWindowTest {
protected:
    void SetUp() override
    {
        SimWallWindowTest::SetUp();
        ASSERT_TRUE(m_folder.isValid());
    }

    std::string Path(const char* name) const { return m_folder.path().toStdString() + "/" + name; }

    // Opens the window on the wall; its wall commands answer message boxes from m_boxes.
    CMainFrameWallCommands* OpenWallCommands(CMainFrame& frame)
    {
        OpenWindow(frame);
        CMainFrameWallCommands* wall = frame.WallCommands();
        wall->messageBox = m_boxes.Box();
        return wall;
    }

    // The window's wall commands, their file dialog pointing at file, which Save all has just
    // written from the wall.
    void OpenAndSaveAll(CMainFrame& frame, const std::string& file)
    {
        CMainFrameWallCommands* wall = OpenWallCommands(frame);
        wall->chooseFile = [file](bool, const std::string&) { return file; };
        ASSERT_TRUE(quilvane::test::UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
        ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
    }

    // Load all, from the toolbar, of a file holding text: file is where the window's file dialog
    // points. What the displays received before is forgotten.
    void LoadAllOf(CMainFrame& frame, std::string& file, const std::string& text)
    {
        file = Path("damaged.dsi");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        m_boxes.shown.clear();
        for (size_t d = 0; d < m_wall->Count(); ++d) {
            m_wall->Display(d).ClearReceived();
        }
        EXPECT_TRUE(quilvane::test::UserClick(frame.ToolBarButton(CMainFrame::kLoadAllId)));
        SettleEvents();
    }

    // Save all from the toolbar into file, which saves the whole wall, and its entries in clean;
    // then Load all of that file, which sets every display.
    void SaveWholeThenLoadIt(CMainFrame& frame, CMainFrameWallCommands* wall, std::string& file,
                             WallFileEntries& clean);
    // Opens the window, then saves the whole wall and loads it as above; sent receives what that
    // load sent each display.
    void SaveWholeLoadItAndKeepWhatItSent(CMainFrame& frame, std::string& file, WallFileEntries& clean,
                                          std::vector<std::vector<std::string>>& sent);

    RecordingCommands m_commands;
    ScriptedBoxes m_boxes;
    QTemporaryDir m_folder;
    FakeClock m_clock;
    ScopedClock m_useClock{m_clock};
};

}  // namespace

TEST_F(WallLoopbackTest, AllNewResetsEveryDisplayInOrderAndReportsARefusedReset)
{
    // The displays hold eco mode 2 with every power management off (the simulator's own
    // default): the reset switches the eco mode off first and back on at the end, as the program
    // learns it from the displays.
    SimWallSetup ecoOn;
    ecoOn.prepare = [](size_t, CSimDisplay& display) {
        display.UpdateState([](SimDisplayState& s) { s.values["QSU:ECS"] = "2"; });
    };
    StartWall(10, 2, "127.0.95.1", ecoOn);
    ASSERT_EQ(AskText(m_wall->Display(1), "QSU:ECS"), "2");
    CMainFrame frame(m_commands);
    OpenWallCommands(frame);
    // The first display refuses its reset; the second is reset all the same.
    m_wall->Display(0).SetTextHandler("$SP", [](SimDisplayState&, const SimTextRequest&) { return Refused(); });

    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kAllNewId));
    EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.ResetFactoryState", "Error.FailSetItems"}));

    // The second display: first the program learns its eco settings (eco mode off while it
    // reads the power management, then back); then suspend, calibration on, the reset (no ID
    // prefix: over LAN the program knows no display ID and the address alone picks the
    // display), the defaults, the six colour matching values, calibration off, the restore.
    const std::vector<std::string> texts = ReceivedTexts(m_wall->Display(1));
    const size_t readEco = Find(texts, "QSU:ECS");
    const size_t readBack = Find(texts, "SSU:ECS2", Find(texts, "SSU:ECS0", readEco));
    ASSERT_LT(readBack, texts.size());
    const size_t suspend = Find(texts, "SSU:ECS0", readBack);
    const size_t calibrationOn = Find(texts, "VWB:CAL1");
    const size_t reset = Find(texts, "$SP:RST");
    const size_t firstMatching = Find(texts, "CTP:CMG");
    const size_t calibrationOff = Find(texts, "VWB:CAL0");
    const size_t restore = Find(texts, "SSU:ECS2", suspend);
    ASSERT_LT(restore, texts.size());
    EXPECT_LT(suspend, calibrationOn);
    EXPECT_LT(calibrationOn, reset);
    EXPECT_LT(reset, firstMatching);
    EXPECT_LT(firstMatching, calibrationOff);
    EXPECT_LT(calibrationOff, restore);
    ASSERT_LE(firstMatching + 6, texts.size());
    const char* matching[] = {"R204800000000", "G000020480000", "B000000002048",
                              "C000020482048", "M204800002048", "Y204820480000"};
    for (size_t c = 0; c < 6; ++c) {
        EXPECT_EQ(After(texts[firstMatching + c], "CTP:CMG"), matching[c]) << c;
    }

    // Between the reset and the colour matching: every input, each picture mode with its
    // default backlight from the model's table, in the lists' order.
    const CDisplayDevice* second = GetDisplayDeviceManager().GetDeviceAt(1);
    std::vector<int> inputs;
    second->ListInputCodes(inputs);
    std::vector<std::string> expectedBacklights;
    for (int input : inputs) {
        std::vector<int> modes;
        second->ListPictureModes(input, modes);
        for (int mode : modes) {
            if (const std::optional<int> backlight = GetDisplayDeviceManager().GetDefaultPictureValue(mode, 1)) {
                char text[8];
                std::snprintf(text, sizeof text, "%03d", *backlight);
                expectedBacklights.emplace_back(text);
            }
        }
    }
    std::vector<std::string> backlights;
    int inputChanges = 0;
    for (size_t i = reset; i < firstMatching; ++i) {
        if (texts[i].find("VPC:BLT") != std::string::npos) {
            backlights.push_back(After(texts[i], "VPC:BLT"));
        }
        inputChanges += texts[i].find("IMS:") != std::string::npos ? 1 : 0;
    }
    ASSERT_FALSE(expectedBacklights.empty());
    EXPECT_EQ(backlights, expectedBacklights);
    // Each input, and the one the display had before.
    EXPECT_EQ(inputChanges, static_cast<int>(inputs.size()) + 1);

    // The first display: out of its reset state and its features back, nothing else after the refusal;
    // the refusal has its line.
    const std::vector<std::string> first = ReceivedTexts(m_wall->Display(0));
    const size_t refused = Find(first, "$SP:RST");
    ASSERT_LT(refused, first.size());
    EXPECT_LT(Find(first, "VWB:CAL1"), refused);
    EXPECT_EQ(Find(first, "IMS:", refused), first.size());
    EXPECT_LT(Find(first, "VWB:CAL0", refused), Find(first, "SSU:ECS2", refused));
    EXPECT_LT(Find(first, "SSU:ECS2", refused), first.size());
    EXPECT_TRUE(ProcessEventsUntil([&] { return LogHas(frame, AddressShown(0), "ERR2"); }));
    EXPECT_FALSE(LogHas(frame, AddressShown(1), "ERR"));

    // Both reset: finished.
    m_wall->Display(0).SetTextHandler("$SP", [](SimDisplayState&, const SimTextRequest&) { return SimTextResult{}; });
    m_boxes.shown.clear();
    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kAllNewId));
    EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.ResetFactoryState", "Success.Finished"}));

    // No to the question sends nothing. (The window first rereads the page it shows, calibration
    // state and all, after the command above.)
    SettleEvents();
    m_wall->Display(0).ClearReceived();
    m_boxes.shown.clear();
    m_boxes.answers = {7};
    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kAllNewId));
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"Question.ResetFactoryState"});
    // The window's own work after the last command (its reads with their calibration bracket
    // VWB:CAL1 .. VWB:CAL0, its input) may still reach the display; the factory reset is the
    // reset's alone.
    EXPECT_EQ(CountReceived(m_wall->Display(0), "$SP:RST"), 0);
    frame.close();
}

TEST_F(WallLoopbackTest, LoadAllSendsAOneDeviceFileToTheCurrentDisplayAndRefusesAnRs232cFile)
{
    // A file written over RS-232C: display IDs 1 and 2, no addresses.
    ModelType.store(5);
    const std::string serialFile = Path("serial.dsi");
    {
        CDisplayDevice* one = AddDevice(1, "One");
        CDisplayDevice* two = AddDevice(2, "Two");
        ASSERT_GE(SaveDisplayInformationFile(serialFile, {one, two}), 0);
        GetDisplayDeviceManager().DeleteAllDevices();
    }
    StartWall(5, 2, "127.0.95.21");
    // A file of the second display alone, read whole as a save reads it, holding an on-screen menu
    // setting.
    const std::string oneFile = Path("one.dsi");
    CDisplayDevice* second = GetDisplayDeviceManager().GetDeviceAt(1);
    ASSERT_GE(ReadDisplayForSave(second, false, [](double) {}), 0);
    static_cast<CPellarDisplayDevice*>(second)->SetOnScreenDisplay(1);
    ASSERT_GE(SaveDisplayInformationFile(oneFile, {second}), 0);

    CMainFrame frame(m_commands);
    CMainFrameWallCommands* wall = OpenWallCommands(frame);
    ASSERT_EQ(GetDisplayDeviceManager().GetCurrentDevice(), GetDisplayDeviceManager().GetDeviceAt(0));
    std::string chosen = serialFile;
    wall->chooseFile = [&](bool, const std::string&) { return chosen; };

    // The RS-232C file's IDs say nothing about the LAN wall: refused, nothing sent.
    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kLoadAllId));
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"Error.FailInCompatibleEditFile"});
    EXPECT_TRUE(m_wall->Display(0).Received().empty());
    EXPECT_TRUE(m_wall->Display(1).Received().empty());

    // The one-device file goes to the current display, whatever its address.
    m_boxes.shown.clear();
    chosen = oneFile;
    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kLoadAllId));
    EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.SetBulkDisplaySetting", "Success.SetBulkDisplaySetting"}));
    EXPECT_GT(CountReceived(m_wall->Display(0), "OSP:OSD1"), 0);
    EXPECT_TRUE(m_wall->Display(1).Received().empty());
    frame.close();
}

TEST_F(WallLoopbackTest, LoadOnModel13WaitsForTheRestartingDisplaysTwoMinutesAtMost)
{
    StartWall(13, 2, "127.0.95.11");
    const std::string file = Path("wall13.dsi");
    // The displays read whole, as a save reads them.
    for (CDisplayDevice* display : GetDisplayDeviceManager().GetDevices()) {
        ASSERT_GE(ReadDisplayForSave(display, false, [](double) {}), 0);
    }
    ASSERT_GE(SaveDisplayInformationFile(file, GetDisplayDeviceManager().GetDevices()), 0);
    // The second display restarts: its orientation query goes unanswered the first three times, then
    // as long as the test says.
    auto refusals = std::make_shared<std::atomic<int>>(3);
    m_wall->Display(1).SetTextHandler("QSU", [refusals](SimDisplayState& s, const SimTextRequest& r) {
        if (r.parameter == "DOR") {
            if (refusals->load() != 0) {
                refusals->fetch_sub(1);
                return Refused();
            }
            return SimTextResult{true, "DOR0", ""};
        }
        const auto found = s.values.find("QSU:" + r.parameter);
        return found == s.values.end() ? SimTextResult{false, "", "ERR3"}
                                       : SimTextResult{true, r.parameter + found->second, ""};
    });
    m_wall->Display(0).UpdateState([](SimDisplayState& s) { s.values["QSU:DOR"] = "0"; });

    CMainFrame frame(m_commands);
    CMainFrameWallCommands* wall = OpenWallCommands(frame);
    wall->chooseFile = [&](bool, const std::string&) { return file; };
    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kLoadAllId));
    EXPECT_EQ(m_boxes.shown,
              (std::vector<std::string>{"Question.SetBulkDisplaySettingZelt", "Success.SetBulkDisplaySetting"}));
    EXPECT_EQ(CountReceived(m_wall->Display(1), "QSU:DOR"), 4);
    // Each display's menu is cleared once it answered.
    const std::vector<std::string> texts = ReceivedTexts(m_wall->Display(1));
    EXPECT_LT(Find(texts, "VDO", Find(texts, "QSU:DOR") + 3), texts.size());
    EXPECT_EQ(theMessageManager.GetSuppress(), 0);

    // The second display never comes back: 120 s after the wait started it is given up, quietly.
    refusals->store(-1);
    m_boxes.shown.clear();
    CDisplayDeviceDeserializerPellar reader;
    ASSERT_GE(reader.Open(file, true), 0);
    ASSERT_GE(reader.Read(), 0);
    {
        // Every question is answered (refused), so only the program's own waits pass: the time the
        // line's waits charge, which grows with the machine's load, does not move the give-up.
        ProgramTimeClock programTime(m_clock);
        ScopedClockSwap swap(programTime, m_clock);
        const uint64_t start = m_clock.TickCount64();
        EXPECT_EQ(wall->WaitForDisplaysAfterLoad(&reader), -1);
        // Given up at the first look after the two minutes, the looks 5 s apart.
        EXPECT_GE(m_clock.TickCount64() - start, 120000U);
        EXPECT_LT(m_clock.TickCount64() - start, 125000U);
    }
    EXPECT_EQ(theMessageManager.GetSuppress(), 0);
    EXPECT_EQ(wall->WaitForDisplaysAfterLoad(nullptr), -1);

    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kLoadAllId));
    EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.SetBulkDisplaySettingZelt", "Success.SetBulkDisplaySetting",
                                                     "Error.FailCheckCommunication"}));
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_FALSE(LogHas(frame, AddressShown(1), "ERR2"));
    frame.close();
}

TEST_F(WallLoopbackTest, AnUndoTheDisplayRefusesIsLoggedAndReported)
{
    StartWall(5, 1, "127.0.95.31");
    CMainFrame frame(m_commands);
    OpenWallCommands(frame);
    CSimDisplay& display = m_wall->Display(0);

    // The user raises the contrast on the picture page (Auto Transfer sends it at once).
    CSubControlPanelBase* sub = frame.View()->SubControlPanel();
    sub->messageBox = m_boxes.Box();
    const std::vector<CSubPanelBase*>& pages = sub->Pages();
    const auto picture = std::find_if(pages.begin(), pages.end(), [](CSubPanelBase* page) {
        return dynamic_cast<CSubPictureAdjustmentPellarPanel*>(page) != nullptr;
    });
    ASSERT_NE(picture, pages.end());
    ASSERT_TRUE(quilvane::test::UserClickTab(sub->Tabs(), static_cast<int>(picture - pages.begin())));
    CEditEx* contrast =
        static_cast<CSubPictureAdjustmentPellarPanel*>(*picture)->Edit(CSubPictureAdjustmentPellarPanel::kContrastId);
    const std::string before = AskText(display, "QPC:PIC");
    const int held = std::stoi(before);
    ASSERT_TRUE(ProcessEventsUntil([&] { return contrast->isEnabled() && contrast->text() == QString::number(held); }));
    const std::string raised = QString("%1").arg(held + 7, 3, 10, QChar('0')).toStdString();
    ASSERT_TRUE(quilvane::test::UserType(contrast, QString::number(held + 7)));
    ASSERT_TRUE(quilvane::test::UserKey(contrast, Qt::Key_Return));
    QAction* undo = frame.MenuAction(CMainFrame::kUndoId);
    ASSERT_TRUE(ProcessEventsUntil([&] { return AskText(display, "QPC:PIC") == raised && undo->isEnabled(); }));

    // The display refuses the value the toolbar's Undo sends back.
    display.SetTextHandler("VPC", [](SimDisplayState&, const SimTextRequest&) { return Refused(); });
    display.ClearReceived();
    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kUndoId));
    EXPECT_TRUE(ProcessEventsUntil([&] { return !m_boxes.shown.empty(); }));
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"Error.FailSetItems"});
    EXPECT_EQ(CountReceived(display, "VPC:PIC" + before), 1);
    EXPECT_EQ(AskText(display, "QPC:PIC"), raised);
    EXPECT_TRUE(ProcessEventsUntil([&] { return LogHas(frame, AddressShown(0), "ERR2"); }));
    frame.close();
}

// The user's on-screen menu setting is the file's: a load while the current display shows a test
// pattern leaves its menu on as the file says, and the panel says what the display holds. The
// displays' eco mode is off, so the white-balance writes of the load switch nothing off but the
// menu, and no restore of switched-off features brings it back.
TEST_F(WallLoopbackTest, LoadWithATestPatternShowingKeepsTheMenuAsTheFileSays)
{
    SimWallSetup setup;
    setup.prepare = [](size_t, CSimDisplay& display) {
        display.UpdateState([](SimDisplayState& s) { s.values["QSU:ECS"] = "0"; });
    };
    StartWall(4, 2, "127.0.95.41", setup);
    CMainFrame frame(m_commands);
    CMainFrameWallCommands* wall = OpenWallCommands(frame);
    const std::string file = Path("osd.dsi");
    wall->chooseFile = [&](bool, const std::string&) { return file; };
    CMainControlPanel* panel = frame.View()->MainControlPanel();
    auto* testMode = panel->findChild<QComboBox*>(QStringLiteral("ctl1026"));
    auto* pattern = panel->findChild<QComboBox*>(QStringLiteral("ctl1043"));
    auto* osd = panel->findChild<QComboBox*>(QStringLiteral("ctl1530"));
    ASSERT_TRUE(testMode && pattern && osd);
    ASSERT_TRUE(quilvane::test::UserChoose(testMode, testMode->findData(QVariant::fromValue<qint64>(1))));
    SettleEvents();
    ASSERT_TRUE(quilvane::test::UserChoose(pattern, pattern->findData(QVariant::fromValue<qint64>(TestPatternRed))));
    ASSERT_TRUE(ProcessEventsUntil([&] { return CountReceived(m_wall->Display(0), "$SP:PTN1") > 0; }));
    const auto osdOf = [this](size_t display) {
        std::string value;
        m_wall->Display(display).UpdateState([&](SimDisplayState& s) { value = s.values["QSP:OSD"]; });
        return value;
    };
    ASSERT_EQ(osdOf(0), "1");

    ASSERT_TRUE(quilvane::test::UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
    ASSERT_NE(TempFile(file).find("OSDONOFF=\"1\""), std::string::npos);
    m_boxes.shown.clear();
    ASSERT_TRUE(quilvane::test::UserClick(frame.ToolBarButton(CMainFrame::kLoadAllId)));
    EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.SetBulkDisplaySetting", "Success.SetBulkDisplaySetting"}));
    SettleEvents();
    EXPECT_EQ(osdOf(0), "1");
    EXPECT_EQ(osdOf(1), "1");
    EXPECT_EQ(osd->currentData().toInt(), 1);
    frame.close();
}

namespace {

// Where each progress dialog is while the user can see it: at each paint, and as it hides.
class ProgressPlaces : public QObject {
public:
    ProgressPlaces() { QApplication::instance()->installEventFilter(this); }
    ~ProgressPlaces() override { QApplication::instance()->removeEventFilter(this); }
    std::vector<QRect> places;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<CProgressDialog*>(watched);
        if (dialog != nullptr && dialog->isVisible() &&
            (event->type() == QEvent::Paint || event->type() == QEvent::Hide)) {
            places.push_back(dialog->frameGeometry());
        }
        return false;
    }
};

}  // namespace

// Repeated loads, the main window somewhere else each time: every progress dialog comes up over
// the main window, never in the screen's corner.
TEST_F(WallLoopbackTest, EachLoadsProgressDialogLiesOverTheMainWindow)
{
    StartWall(4, 1, "127.0.95.101");
    CMainFrame frame(m_commands);
    ASSERT_NO_FATAL_FAILURE(OpenAndSaveAll(frame, Path("wall.dsi")));
    for (int load = 0; load < 4; ++load) {
        SCOPED_TRACE("load " + std::to_string(load + 1));
        frame.move(100 * load, 0);
        SettleEvents();
        const QRect window = frame.frameGeometry();
        ProgressPlaces seen;
        m_boxes.shown.clear();
        ASSERT_TRUE(quilvane::test::UserClick(frame.ToolBarButton(CMainFrame::kLoadAllId)));
        EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.SetBulkDisplaySetting", "Success.SetBulkDisplaySetting"}));
        ASSERT_FALSE(seen.places.empty()) << "no progress dialog was seen";
        for (const QRect& place : seen.places) {
            EXPECT_TRUE(window.contains(place.center())) << "dialog at " << place.x() << "," << place.y() << " "
                                                         << place.width() << "x" << place.height() << ", window at "
                                                         << window.x() << "," << window.y() << " " << window.width()
                                                         << "x" << window.height();
        }
    }
    frame.close();
}

// A file of model type 27 holds the ambient light sensor's setting; loading it sets the sensor.
TEST_F(WallLoopbackTest, LoadOfAModel27FileSetsTheAmbientLightSensor)
{
    StartWall(27, 1, "127.0.95.51");
    CMainFrame frame(m_commands);
    OpenWallCommands(frame);
    const std::string file = Path("als.dsi");
    frame.WallCommands()->chooseFile = [&](bool, const std::string&) { return file; };
    const auto sensorOf = [this] {
        std::string value;
        m_wall->Display(0).UpdateState([&](SimDisplayState& s) { value = s.values["QSU:ALS"]; });
        return value;
    };
    ASSERT_EQ(sensorOf(), "0");
    ASSERT_TRUE(quilvane::test::UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
    std::string text = TempFile(file);
    const std::string saved = "[AmbientLightSensor]\r\nAmbient Light Sensor=\"0\"";
    const size_t at = text.find(saved);
    ASSERT_NE(at, std::string::npos) << text.substr(0, 800);
    text.replace(at, saved.size(), "[AmbientLightSensor]\r\nAmbient Light Sensor=\"2\"");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

    m_boxes.shown.clear();
    ASSERT_TRUE(quilvane::test::UserClick(frame.ToolBarButton(CMainFrame::kLoadAllId)));
    EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.SetBulkDisplaySetting", "Success.SetBulkDisplaySetting"}));
    EXPECT_EQ(sensorOf(), "2");
    frame.close();
}

// A display whose entry in the file cannot be made into commands (its tiling holds 100 displays
// across, more than a command carries) gets none of it and is named; the other display gets its
// entry.
TEST_F(WallLoopbackTest, LoadAllNamesTheDisplayWhoseEntryCannotBeSent)
{
    StartWall(5, 2, "127.0.95.61");
    CMainFrame frame(m_commands);
    CMainFrameWallCommands* wall = OpenWallCommands(frame);
    const std::string file = Path("wall.dsi");
    wall->chooseFile = [&](bool, const std::string&) { return file; };
    ASSERT_TRUE(quilvane::test::UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
    std::string text = TempFile(file);
    const std::string second = m_wall->Endpoint(1).Address();
    const size_t entry = text.find("IPAddress=\"" + second + "\"");
    ASSERT_NE(entry, std::string::npos);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"H Displays=\"1\"", "H Displays=\"100\""},
                                   {"Enable=\"Disable\"", "Enable=\"ENABLE\""}}) {
        const size_t at = text.find(from, entry);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

    m_boxes.shown.clear();
    m_wall->Display(0).ClearReceived();
    m_wall->Display(1).ClearReceived();
    ASSERT_TRUE(quilvane::test::UserClick(frame.ToolBarButton(CMainFrame::kLoadAllId)));
    // A tiling no tiling command carries: the reader counts the line as damaged.
    EXPECT_EQ(m_boxes.shown,
              (std::vector<std::string>{"Question.SetBulkDisplaySetting",
                                        "Some settings could not be set on these displays:\n" + second +
                                            " (its entry in the file is incomplete: lines that are damaged or out of place)"}));
    EXPECT_GT(CountReceived(m_wall->Display(0), "VPC:BLT"), 0);
    EXPECT_EQ(CountReceived(m_wall->Display(1), "VPC"), 0);
    EXPECT_EQ(CountReceived(m_wall->Display(1), "MDC:EXP"), 0);
    frame.close();
}

// A file that holds one display's entry many times: each copy is sent, in file order, as the file
// says. The progress counts the copies, and Cancel ends the load at once: the display gets nothing
// after the request it was answering, and the message names it as not holding all of the file.
TEST_F(WallLoopbackTest, LoadOfAnEntryHeldManyTimesShowsEachCopyAndEndsAtCancel)
{
    constexpr int kCopies = 12;
    constexpr int kSent = 3;
    StartWall(5, 1, "127.0.95.71");
    CMainFrame frame(m_commands);
    CMainFrameWallCommands* wall = OpenWallCommands(frame);
    CSimDisplay& display = m_wall->Display(0);
    const std::string address = m_wall->Endpoint(0).Address();
    std::string file = Path("one.dsi");
    wall->chooseFile = [&](bool, const std::string&) { return file; };
    ASSERT_TRUE(quilvane::test::UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
    // How many picture writes one copy of the entry makes.
    display.ClearReceived();
    m_boxes.shown.clear();
    ASSERT_TRUE(quilvane::test::UserClick(frame.ToolBarButton(CMainFrame::kLoadAllId)));
    ASSERT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.SetBulkDisplaySetting", "Success.SetBulkDisplaySetting"}));
    const int perCopy = CountReceived(display, "VPC");
    ASSERT_GT(perCopy, 0);

    const std::string many = Path("many.dsi");
    std::ofstream(many, std::ios::binary | std::ios::trunc) << WithEntryCopied(TempFile(file), address, kCopies);
    file = many;
    // The first picture write of the copy after kSent copies waits for its answer until the user
    // has pressed Cancel.
    display.ClearReceived();
    HeldReply hold(display, "VPC", kSent * perCopy + 1);
    int shown = -1;
    int ticks = 0;
    bool cancelClicked = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CProgressDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !hold.IsHeld() || cancelClicked) {
            return;
        }
        // The progress of the copies done reaches the dialog from the job's own thread, which a
        // busy machine may run after the display already holds the next copy's request; while it
        // is held no more can come.
        shown = dialog->findChild<QProgressBar*>(QStringLiteral("ctl1059"))->value();
        if (shown < kSent * 100 / kCopies && ++ticks < 3000) {
            return;
        }
        auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("ctl2"));
        cancelClicked = true;
        ASSERT_TRUE(cancel != nullptr && cancel->isEnabled());
        // The click waits for the job to end, serving events meanwhile; the display answers once
        // the click has reached the dialog.
        QTimer::singleShot(0, [&hold] { hold.Release(); });
        EXPECT_TRUE(quilvane::test::UserClick(cancel));
    });
    watch.start(10);
    m_boxes.shown.clear();
    ASSERT_TRUE(quilvane::test::UserClick(frame.ToolBarButton(CMainFrame::kLoadAllId)));
    watch.stop();
    hold.Release();

    EXPECT_TRUE(cancelClicked);
    // kSent of kCopies copies were done when the next one waited.
    EXPECT_GE(shown, kSent * 100 / kCopies);
    EXPECT_LT(shown, (kSent + 1) * 100 / kCopies);
    // After the held request (the copy's first picture-mode switch) only what puts the picture
    // mode and the input back came.
    const std::vector<std::vector<uint8_t>> received = display.Received();
    int picture = 0;
    std::optional<size_t> held;
    for (size_t i = 0; i < received.size() && !held; ++i) {
        const std::string text(received[i].begin(), received[i].end());
        if (text.find("VPC") != std::string::npos && ++picture == kSent * perCopy + 1)
            held = i;
    }
    ASSERT_TRUE(held.has_value());
    const size_t after = *held + 1;
    for (size_t i = after; i < received.size(); ++i) {
        const std::string text(received[i].begin(), received[i].end());
        EXPECT_TRUE(text.find("VPC:MEN") != std::string::npos || text.find("IMS:") != std::string::npos) << text;
    }
    EXPECT_LE(received.size() - after, 3U);
    EXPECT_EQ(m_boxes.shown,
              (std::vector<std::string>{"Question.SetBulkDisplaySetting",
                                        "The load was cancelled: these displays did not get all the settings the file "
                                        "holds for them:\n" + address}));
    frame.close();
}

// The Load all progress opens centred over the main window, wherever that stands, as the other
// progress dialogs do; seen while the display holds its first picture write.
TEST_F(WallLoopbackTest, LoadAllProgressOpensCentredOverTheMainWindow)
{
    StartWall(5, 1, "127.0.95.81");
    CMainFrame frame(m_commands);
    CMainFrameWallCommands* wall = OpenWallCommands(frame);
    CSimDisplay& display = m_wall->Display(0);
    const std::string file = Path("one.dsi");
    wall->chooseFile = [&](bool, const std::string&) { return file; };
    ASSERT_TRUE(quilvane::test::UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});

    // Where a user dragged it, away from the screen's corner.
    frame.move(frame.pos() + QPoint(200, 0));
    QApplication::processEvents();
    HeldReply hold(display, "VPC", 1);
    std::optional<QRect> progress;
    QRect main;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CProgressDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !hold.IsHeld() || progress) {
            return;
        }
        progress = dialog->frameGeometry();
        main = frame.frameGeometry();
        hold.Release();
    });
    watch.start(10);
    m_boxes.shown.clear();
    ASSERT_TRUE(quilvane::test::UserClick(frame.ToolBarButton(CMainFrame::kLoadAllId)));
    watch.stop();
    hold.Release();

    ASSERT_TRUE(progress.has_value());
    EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.SetBulkDisplaySetting", "Success.SetBulkDisplaySetting"}));
    EXPECT_NEAR(progress->center().x(), main.center().x(), 2) << "main window at " << main.x() << "," << main.y();
    EXPECT_NEAR(progress->center().y(), main.center().y(), 2) << "main window at " << main.x() << "," << main.y();
    frame.close();
}

namespace {

// What a load sent a display: its requests up to the last clearing of its on-screen menu, which
// ends the display's part of the load (the window's own reads follow; they clear no menu).
std::vector<std::string> LoadPart(const CSimDisplay& display)
{
    std::vector<std::string> texts = ReceivedTexts(display);
    for (size_t i = texts.size(); i > 0; --i) {
        if (texts[i - 1].find("VDO") != std::string::npos) {
            texts.resize(i);
            break;
        }
    }
    return texts;
}

}  // namespace

// A line of a display's entry that cannot be read (noise over 300 bytes, a NUL in a value, a line
// cut short) makes that display's load fail: it gets none of the entry and is named, and the other
// display gets its entry as from the undamaged file. Blank lines and comments are no damage. A file
// cut inside the entry changes no display; an entry whose damage hides which display it is for is
// sent to none, and the other display is loaded.
TEST_F(WallLoopbackTest, LoadAllNamesTheDisplayWhoseEntryHasALineThatCannotBeRead)
{
    StartWall(5, 2, "127.0.95.91");
    CMainFrame frame(m_commands);
    CMainFrameWallCommands* wall = OpenWallCommands(frame);
    std::string file = Path("wall.dsi");
    wall->chooseFile = [&](bool, const std::string&) { return file; };
    ASSERT_TRUE(quilvane::test::UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
    const std::string clean = TempFile(file);
    const std::string second = m_wall->Endpoint(1).Address();
    const size_t entry = clean.rfind("[DisplayInfo]", clean.find("IPAddress=\"" + second + "\""));
    const size_t picture = clean.find("[PictureSetting]", entry);
    ASSERT_NE(picture, std::string::npos);

    // What the undamaged file sends each display.
    const auto load = [&](const std::string& text) {
        file = Path("damaged.dsi");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        m_boxes.shown.clear();
        m_wall->Display(0).ClearReceived();
        m_wall->Display(1).ClearReceived();
        EXPECT_TRUE(quilvane::test::UserClick(frame.ToolBarButton(CMainFrame::kLoadAllId)));
        SettleEvents();
    };
    load(clean);
    ASSERT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.SetBulkDisplaySetting", "Success.SetBulkDisplaySetting"}));
    const std::vector<std::string> sentFirst = LoadPart(m_wall->Display(0));
    const std::vector<std::string> sentSecond = LoadPart(m_wall->Display(1));
    ASSERT_GT(sentFirst.size(), 1000u);
    ASSERT_EQ(sentFirst.back(), "00VDO\r");
    ASSERT_GT(sentSecond.size(), 1000u);

    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = clean;
        const size_t at = text.find(from, entry);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    std::string noisy = clean;
    noisy.replace(picture + 40, 300, dsitest::Noise(300));
    const std::string named = "Some settings could not be set on these displays:\n" + second;
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> shown;
        bool firstLoaded;
        bool secondLoaded;
    };
    const Case cases[] = {
        {"300 bytes of noise", noisy, {"Question.SetBulkDisplaySetting", named}, true, false},
        {"a NUL in a value", replaced("Contrast=\"", std::string("Contrast=\"\0", 11)),
         {"Question.SetBulkDisplaySetting", named}, true, false},
        {"a value line cut short", replaced("Brightness=\"", "Bright\r\nness=\""),
         {"Question.SetBulkDisplaySetting", named}, true, false},
        {"a section line cut short", replaced("[/PictureSetting]", "[/Picture"),
         {"Question.SetBulkDisplaySetting", named}, true, false},
        {"blank lines and comments", replaced("[PictureSetting]\r\n", "\r\n  \r\n; kept\r\n[PictureSetting]\r\n# kept\r\n"),
         {"Question.SetBulkDisplaySetting", "Success.SetBulkDisplaySetting"}, true, true},
        {"cut in half", clean.substr(0, picture + 40), {"Error.FailInCompatibleEditFile"}, false, false},
        // The entry tells no display: the other display is loaded.
        {"its address line damaged", replaced("IPAddress=\"", std::string("IP\xFF\0Address=\"", 13)),
         {"Question.SetBulkDisplaySetting",
          "One entry of the file could not be read: it does not say which display it is for, so it was sent to none."},
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.text);
        EXPECT_EQ(WithoutWhy(m_boxes.shown), c.shown);
        if (c.firstLoaded) {
            EXPECT_EQ(LoadPart(m_wall->Display(0)), sentFirst);
        } else {
            EXPECT_EQ(CountReceived(m_wall->Display(0), "VPC"), 0);
        }
        if (c.secondLoaded) {
            EXPECT_EQ(LoadPart(m_wall->Display(1)), sentSecond);
        } else {
            // Nothing of the entry; the menu is cleared as after every load that reached it.
            const std::vector<std::string> got = LoadPart(m_wall->Display(1));
            EXPECT_LE(got.size(), 1u);
            EXPECT_EQ(Find(got, "VDO"), 0u);
            EXPECT_EQ(CountReceived(m_wall->Display(1), "VPC"), 0);
        }
    }
    frame.close();
}

namespace {

// A saved wall file and where each display's entry stands in it.
struct WallFileEntries {
    std::string text;
    std::vector<size_t> begins;  // each entry's "[DisplayInfo]"
    std::vector<size_t> ends;    // just after each entry's "[/DisplayInfo]" and its line end

    // The text with the first `from` of entry e replaced by `to`; the text unchanged (and the test
    // failed) when the entry has none.
    std::string Replaced(size_t e, const std::string& from, const std::string& to) const
    {
        std::string changed = text;
        const size_t at = text.find(from, begins[e]);
        EXPECT_LT(at, ends[e]) << from;
        return at < ends[e] ? changed.replace(at, from.size(), to) : changed;
    }
    // The whole line of entry e that begins with start, replaced by `to`.
    std::string LineReplaced(size_t e, const std::string& start, const std::string& to) const
    {
        const size_t at = text.find("\r\n" + start, begins[e]);
        EXPECT_LT(at, ends[e]) << start;
        if (at >= ends[e])
            return text;
        const size_t end = text.find("\r\n", at + 2);
        std::string changed = text;
        return changed.replace(at + 2, end - at - 2, to);
    }
    // The value of the first key of entry e replaced by value.
    std::string ValueReplaced(size_t e, const std::string& key, const std::string& value) const
    {
        const std::string start = "\r\n" + key + "=\"";
        const size_t at = text.find(start, begins[e]);
        EXPECT_LT(at, ends[e]) << key;
        if (at >= ends[e])
            return text;
        const size_t from = at + start.size();
        std::string changed = text;
        return changed.replace(from, text.find('"', from) - from, value);
    }
    std::string Inserted(size_t at, const std::string& lines) const
    {
        std::string changed = text;
        return changed.insert(at, lines);
    }
};

void WallLoopbackTest::SaveWholeThenLoadIt(CMainFrame& frame, CMainFrameWallCommands* wall, std::string& file,
                                           WallFileEntries& clean)
{
    file = Path("wall.dsi");
    wall->chooseFile = [&file](bool, const std::string&) { return file; };
    ASSERT_TRUE(quilvane::test::UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
    clean.text = TempFile(file);
    // The entries stand in the wall's order.
    for (size_t d = 0; d < m_wall->Count(); ++d) {
        const size_t address = clean.text.find("IPAddress=\"" + m_wall->Endpoint(d).Address() + "\"");
        ASSERT_NE(address, std::string::npos) << d;
        clean.begins.push_back(clean.text.rfind("[DisplayInfo]", address));
        clean.ends.push_back(clean.text.find("[/DisplayInfo]\r\n", address) + 16);
        ASSERT_GT(clean.ends.back(), clean.begins.back());
        ASSERT_TRUE(d == 0 || clean.begins[d] == clean.ends[d - 1]) << d;
    }
    LoadAllOf(frame, file, clean.text);
    ASSERT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.SetBulkDisplaySetting", "Success.SetBulkDisplaySetting"}));
}

void WallLoopbackTest::SaveWholeLoadItAndKeepWhatItSent(CMainFrame& frame, std::string& file, WallFileEntries& clean,
                                                        std::vector<std::vector<std::string>>& sent)
{
    ASSERT_NO_FATAL_FAILURE(SaveWholeThenLoadIt(frame, OpenWallCommands(frame), file, clean));
    for (size_t d = 0; d < m_wall->Count(); ++d) {
        sent.push_back(LoadPart(m_wall->Display(d)));
        ASSERT_GT(sent.back().size(), 1000u) << d;
    }
}

}  // namespace

// Load all judges an entry by what its display lost. Each kind of damage is put into the first, a
// middle and the last entry of a saved wall of four: the displays whose entries lost a key, a
// section line or a value's check are named and get nothing of their entries; a line that is
// neither a section nor a value line (a note, a comment in any encoding) and an unknown key are
// ignored. Every display not named gets exactly what the undamaged file sends it: a damaged
// section line never lets one entry take in the next.
TEST_F(WallLoopbackTest, LoadAllNamesTheDisplaysWhoseEntriesLostSomethingAndNoOther)
{
    constexpr size_t kDisplays = 4;
    StartWall(20, kDisplays, "127.0.21.1");
    CMainFrame frame(m_commands);
    std::string file;
    WallFileEntries clean;
    // What the undamaged file sends each display.
    std::vector<std::vector<std::string>> sentClean;
    ASSERT_NO_FATAL_FAILURE(SaveWholeLoadItAndKeepWhatItSent(frame, file, clean, sentClean));
    const auto load = [&](const std::string& text) { LoadAllOf(frame, file, text); };

    // Each damage of entry e: the damaged text and the displays it names.
    using Damage = std::function<std::pair<std::string, std::vector<size_t>>(size_t e)>;
    const auto alone = [](std::string text, size_t e) { return std::make_pair(std::move(text), std::vector<size_t>{e}); };
    const auto none = [](std::string text) { return std::make_pair(std::move(text), std::vector<size_t>{}); };
    const std::string latin1 = "; B\xFCro";
    struct Row {
        const char* name;
        Damage damage;
    };
    const Row rows[] = {
        {"noise over a value line", [&](size_t e) { return alone(clean.LineReplaced(e, "Contrast=", dsitest::Noise(16)), e); }},
        {"noise over a section's opening line",
         [&](size_t e) { return alone(clean.LineReplaced(e, "[PictureSetting]", dsitest::Noise(16)), e); }},
        {"noise over a section's closing line",
         [&](size_t e) { return alone(clean.LineReplaced(e, "[/PictureAdjustment]", dsitest::Noise(16)), e); }},
        // The closing line of this entry and the opening line of the next (of the one before, for
        // the last entry): both entries lost a section line.
        {"noise over the boundary between two entries",
         [&](size_t e) {
             const size_t first = e + 1 < kDisplays ? e : e - 1;
             std::string text = clean.text;
             text.replace(clean.ends[first] - 16, 16 + 13, dsitest::Noise(24));
             return std::make_pair(text, std::vector<size_t>{first, first + 1});
         }},
        {"a NUL in a value", [&](size_t e) { return alone(clean.Replaced(e, "Brightness=\"", std::string("Brightness=\"\0", 13)), e); }},
        {"a cut value", [&](size_t e) { return alone(clean.LineReplaced(e, "MagentaHSV=", "MagentaHSV=\"0"), e); }},
        {"a 1 MiB value", [&](size_t e) { return alone(clean.ValueReplaced(e, "Contrast", std::string(1 << 20, '7')), e); }},
        {"a plain note line",
         [&](size_t e) { return none(clean.Replaced(e, "[PictureSetting]\r\n", "note by hand\r\n[PictureSetting]\r\n")); }},
        {"a Latin-1 comment",
         [&](size_t e) { return none(clean.Replaced(e, "[PictureSetting]\r\n", "[PictureSetting]\r\n" + latin1 + "\r\n")); }},
        {"a Latin-1 comment between entries",
         [&](size_t e) { return none(clean.Inserted(clean.ends[e + 1 < kDisplays ? e : e - 1], latin1 + "\r\n")); }},
        {"a UTF-8 comment",
         [&](size_t e) { return none(clean.Replaced(e, "[PictureSetting]\r\n", "[PictureSetting]\r\n; B\xC3\xBCro \xE2\x82\xAC\r\n")); }},
        {"an unknown key with a Latin-1 value",
         [&](size_t e) { return none(clean.Replaced(e, "[PictureSetting]\r\n", "[PictureSetting]\r\nRemark=\"B\xFCro\"\r\n")); }},
    };
    for (const Row& row : rows) {
        for (const size_t e : {size_t{0}, size_t{1}, kDisplays - 1}) {
            SCOPED_TRACE(std::string(row.name) + ", entry " + std::to_string(e + 1));
            const auto [text, named] = row.damage(e);
            ASSERT_NE(text, clean.text);
            load(text);
            std::string message = "Success.SetBulkDisplaySetting";
            if (!named.empty()) {
                message = "Some settings could not be set on these displays:";
                for (const size_t d : named) {
                    message += "\n" + m_wall->Endpoint(d).Address();
                }
            }
            EXPECT_EQ(WithoutWhy(m_boxes.shown), (std::vector<std::string>{"Question.SetBulkDisplaySetting", message}));
            for (size_t d = 0; d < kDisplays; ++d) {
                if (std::find(named.begin(), named.end(), d) == named.end()) {
                    EXPECT_EQ(LoadPart(m_wall->Display(d)), sentClean[d]) << "display " << d + 1;
                } else {
                    // Nothing of the entry; the menu is cleared as after every load that reached it.
                    EXPECT_LE(LoadPart(m_wall->Display(d)).size(), 1u) << "display " << d + 1;
                    EXPECT_EQ(CountReceived(m_wall->Display(d), "VPC"), 0) << "display " << d + 1;
                }
            }
        }
    }
    frame.close();
}

// Load all of a saved wall of four model-type 20 displays (127.0.217.x) with damage that once
// refused the whole file or went unseen, each in one entry, and hand edits the reader takes as the
// value written. This is a representative part of the reader's generated table
// (tests/model/dsireader_test.cpp, GeneratedDamage), through the window: a value the reader cannot
// take, an entry's own line inside its sections or after its first section, noise over an entry's
// opening line and its model code, a PC input mode that is no number, a lost menu line name that
// display only (the beam-tag and sensor lines, which model type 20 lacks, are in the reader's
// table); an address
// cut inside its value names none, and the message says that one entry could not be read; an
// unknown section between or inside entries, leading zeros or blanks, another letter case and a
// line given twice name nobody. Every other display gets exactly what the undamaged file sends.
TEST_F(WallLoopbackTest, LoadAllReadsEveryEntryButTheDamagedOne)
{
    constexpr size_t kDisplays = 4;
    StartWall(20, kDisplays, "127.0.217.1");
    CMainFrame frame(m_commands);
    std::string file;
    WallFileEntries clean;
    std::vector<std::vector<std::string>> sentClean;
    ASSERT_NO_FATAL_FAILURE(SaveWholeLoadItAndKeepWhatItSent(frame, file, clean, sentClean));
    // The entry's line that begins with start, and the text with lines inserted after it.
    const auto after = [&](size_t e, const std::string& start, const std::string& lines) {
        const size_t at = clean.text.find("\r\n" + start, clean.begins[e]);
        EXPECT_LT(at, clean.ends[e]) << start;
        return at < clean.ends[e] ? clean.Inserted(clean.text.find("\r\n", at + 2) + 2, lines) : clean.text;
    };
    const std::string unreadEntry =
        "One entry of the file could not be read: it does not say which display it is for, so it was sent to none.";
    struct Row {
        const char* name;
        size_t entry;
        std::string text;
        // What the entry's display is named with ("its entry in the file is incomplete: ..."); empty:
        // it is not named.
        std::string named;
        bool unplaced;  // the entry tells no display
    };
    const size_t last = kDisplays - 1;
    const std::string damaged = "lines that are damaged or out of place";
    const std::string identity = "[DisplayInfo], ModelType";
    const std::string& t = clean.text;
    const Row rows[] = {
        {"a power-on delay that is no number", 0, clean.ValueReplaced(0, "PowerOnDelaySetting", "x1"), damaged, false},
        {"a version inside a picture setting", 1, after(1, "[PictureSetting]", "Version=\"V1.00 \"\r\n"), damaged, false},
        {"a serial code inside Other", last, after(last, "[Other]", "SerialCode=\"x\"\r\n"), damaged, false},
        {"a display ID after the entry's first section", 1,
         clean.Inserted(t.find("\r\n", t.find("\r\n[/", clean.begins[1]) + 2) + 2, "DisplayID=\"5\"\r\n"), damaged, false},
        {"noise over the entry's opening line and its model code", 1,
         std::string(t).replace(clean.begins[1], t.find("\r\n", t.find("ModelType=", clean.begins[1])) - clean.begins[1],
                                dsitest::Noise(30)),
         identity, false},
        {"noise over the last entry's opening line and its model code", last,
         std::string(t).replace(clean.begins[last],
                                t.find("\r\n", t.find("ModelType=", clean.begins[last])) - clean.begins[last],
                                dsitest::Noise(30)),
         identity, false},
        {"a PC input mode that is no number", last, clean.ValueReplaced(last, "PcInputMode", "nan"), damaged, false},
        {"the menu line lost", 0, clean.LineReplaced(0, "OSDONOFF=", ""), "OSD", false},
        {"an address cut inside its value", 1,
         clean.LineReplaced(1, "IPAddress=", "IPAddress=\"" + m_wall->Endpoint(1).Address().substr(0, 7)), "", true},
        {"an unknown section between entries", 1,
         clean.Inserted(clean.begins[1], "[Gadget]\r\nRemark=\"1\"\r\n[/Gadget]\r\n"), "", false},
        {"an unknown section inside an entry", last,
         after(last, "[PictureSetting]", "[Gadget]\r\nRemark=\"1\"\r\n[/Gadget]\r\n"), "", false},
        {"leading zeros", 0, clean.ValueReplaced(0, "Contrast", "0" + [&] {
             const size_t at = t.find("Contrast=\"", clean.begins[0]) + 10;
             return t.substr(at, t.find('"', at) - at);
         }()),
         "", false},
        {"leading blanks", 1, clean.ValueReplaced(1, "Brightness", " " + [&] {
             const size_t at = t.find("Brightness=\"", clean.begins[1]) + 12;
             return t.substr(at, t.find('"', at) - at);
         }()),
         "", false},
        {"a text in lower case", last, clean.Replaced(last, "Mute=\"OFF\"", "Mute=\"off\""), "", false},
        {"a line given twice", 1, after(1, "Contrast=", t.substr(t.find("Contrast=", clean.begins[1]),
                                                                 t.find("\r\n", t.find("Contrast=", clean.begins[1])) + 2 -
                                                                     t.find("Contrast=", clean.begins[1]))),
         "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.text, clean.text);
        LoadAllOf(frame, file, row.text);
        std::string message = row.unplaced ? unreadEntry : "Success.SetBulkDisplaySetting";
        if (!row.named.empty()) {
            message = "Some settings could not be set on these displays:\n" + m_wall->Endpoint(row.entry).Address() +
                      " (its entry in the file is incomplete: " + row.named + ")";
        }
        EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.SetBulkDisplaySetting", message}));
        for (size_t d = 0; d < kDisplays; ++d) {
            if (d == row.entry && (!row.named.empty() || row.unplaced)) {
                // Nothing of the entry. A named display has its menu cleared, as after every load
                // that reached it; one no entry was read for gets nothing.
                EXPECT_LE(LoadPart(m_wall->Display(d)).size(), !row.named.empty() ? 1u : 0u) << "display " << d + 1;
                EXPECT_EQ(CountReceived(m_wall->Display(d), "VPC"), 0) << "display " << d + 1;
            } else {
                EXPECT_EQ(LoadPart(m_wall->Display(d)), sentClean[d]) << "display " << d + 1;
            }
        }
    }
    frame.close();
}

namespace {

// First-generation displays read and written side by side, each pacing its frames on the program's
// clock: each thread's time passes by its own waits only, as on a real clock.
class FirstGenerationLoadAllTest : public WallLoopbackTest {
protected:
    ThreadTimeClock m_threadsClock;
    ScopedClockSwap m_useThreadsClock{m_threadsClock, m_clock};
};

}  // namespace

// Load all of a saved wall of four model-type 1 displays (127.0.210.x), each row one change in one
// entry: the entry that lost a section or a value's check names its display, and no other; a note
// line and a comment name nobody. Every display not named gets exactly what the undamaged file
// sends it.
TEST_F(FirstGenerationLoadAllTest, LoadAllNamesTheDisplaysWhoseEntriesLostSomethingAndNoOther)
{
    constexpr size_t kDisplays = 4;
    StartWall(1, kDisplays, "127.0.210.1");
    CMainFrame frame(m_commands);
    ASSERT_NO_FATAL_FAILURE(OpenFirstGenerationWindow(frame));
    CMainFrameWallCommands* wall = frame.WallCommands();
    wall->messageBox = m_boxes.Box();
    std::string file;
    WallFileEntries clean;
    // What the undamaged file sends each display.
    ASSERT_NO_FATAL_FAILURE(SaveWholeThenLoadIt(frame, wall, file, clean));
    const auto load = [&](const std::string& text) { LoadAllOf(frame, file, text); };
    std::vector<std::string> names;
    for (size_t d = 0; d < kDisplays; ++d) {
        const CDisplayDevice* device = GetDisplayDeviceManager().GetDeviceAt(static_cast<int>(d));
        ASSERT_NE(device, nullptr) << d;
        ASSERT_EQ(device->GetIpAddressText(), m_wall->Endpoint(d).Address());
        names.push_back(device->GetDisplayName().value_or(""));
        ASSERT_NE(names.back(), "") << d;
    }
    // Every display's frames, the current one's followed by the window's re-read of it.
    std::vector<std::vector<std::vector<uint8_t>>> sentClean;
    for (size_t d = 0; d < kDisplays; ++d) {
        sentClean.push_back(m_wall->Display(d).Received());
        ASSERT_GT(sentClean.back().size(), 100U) << d;
    }

    // A section of entry e taken out whole.
    const auto without = [&](size_t e, const std::string& name) {
        const size_t open = clean.text.find("[" + name + "]\r\n", clean.begins[e]);
        const size_t close = clean.text.find("[/" + name + "]\r\n", open);
        EXPECT_LT(close, clean.ends[e]) << name;
        std::string text = clean.text;
        return close < clean.ends[e] ? text.erase(open, close + name.size() + 5 - open) : text;
    };
    struct Row {
        const char* name;
        std::string text;
        std::vector<size_t> named;
        std::string why;  // what a display named is named with ("its entry in the file is incomplete: ...")
    };
    const std::string damaged = "lines that are damaged or out of place";
    const Row rows[] = {
        {"the undamaged file", clean.text, {}, ""},
        {"a cut value in the middle entry", clean.Replaced(1, "ZoomMode=\"FULL\"", "ZoomMode=\"FU"), {1}, damaged},
        {"a cut value in the last entry", clean.Replaced(3, "ZoomMode=\"FULL\"", "ZoomMode=\"FU"), {3}, damaged},
        {"a tiling line lost in the first entry", clean.Replaced(0, "Position=\"0\"\r\n", ""), {0}, damaged},
        {"the sound section lost in the middle entry", without(2, "SoundSetting"), {2}, "Volume, Treble, Bass"},
        {"a plain note line in the middle entry",
         clean.Replaced(1, "[PictureSetting]\r\n", "note by hand\r\n[PictureSetting]\r\n"), {}, ""},
        {"a Latin-1 comment in the first entry", clean.Replaced(0, "[Tiling]\r\n", "[Tiling]\r\n; B\xFCro\r\n"), {}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        load(row.text);
        std::string message = "Success.SetBulkDisplaySetting";
        if (!row.named.empty()) {
            message = "Some settings could not be set on these displays:";
            // A first-generation display is shown by the name the program gave it.
            for (const size_t d : row.named) {
                message += "\n" + names[d] + " " + AddressShown(d) + " (its entry in the file is incomplete: " + row.why + ")";
            }
        }
        EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.SetBulkDisplaySetting", message}));
        for (size_t d = 0; d < kDisplays; ++d) {
            if (std::find(row.named.begin(), row.named.end(), d) == row.named.end()) {
                EXPECT_EQ(m_wall->Display(d).Received(), sentClean[d]) << "display " << d + 1;
            } else {
                // Nothing of its entry: only the current display is then re-read by the window,
                // which takes three frames (the question of its input among them).
                EXPECT_LE(m_wall->Display(d).Received().size(), d == 0 ? 3U : 0U) << "display " << d + 1;
            }
        }
    }
    frame.close();
}
