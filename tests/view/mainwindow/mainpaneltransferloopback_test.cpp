// The main control panel's transfer and test-pattern controls inside the real main window against
// a simulated wall of three LAN displays on loopback (blocks 127.0.152.x to 127.0.154.x), used as
// a person would: Auto Transfer switched on over held edits asks before it drops them; Reload
// shows the current display's internal test pattern again; colour matching switched on takes the
// pattern off its own targets only; the manual transfer sends local dimming as the display
// reported it or the user last switched it (blocks 127.0.156.x, 127.0.157.x).

#include "app/pendrelhelper.h"
#include "platform/programfolder.h"
#include "tests/platform/tempfolder.h"
#include "tests/view/common/userinput.h"
#include "tests/view/settings/settingspageloopbacksupport.h"
#include "view/common/dialogids.h"
#include "view/common/editex.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/mainwindow/mainframewallcommands.h"
#include "view/settings/subcolormatchingcorrinpanel.h"
#include "view/settings/subotherpellarpanel.h"
#include "view/settings/subpictureadjustmentpellarpanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <algorithm>

using quilvane::test::UserChoose;
using quilvane::test::UserClick;
using quilvane::test::UserKey;
using quilvane::test::UserType;

namespace {

constexpr int kRed = 3;

// The trace log released whatever the test's outcome, so that the next test starts its own.
struct ReleaseTrace {
    ~ReleaseTrace() { GetPendrelHelper().Release(); }
};

class MainPanelTransferLoopbackTest : public SettingsPageLoopbackTest {
protected:
    CSimDisplay& Sim(int index) { return m_wall->Display(static_cast<size_t>(index)); }
    void ClearReceived()
    {
        for (size_t i = 0; i < m_wall->Count(); ++i) {
            m_wall->Display(i).ClearReceived();
        }
    }
    static QCheckBox* AutoTransferBox(CMainFrame& frame)
    {
        return frame.View()->MainControlPanel()->GetDlgItemAs<QCheckBox>(CMainControlPanel::kAutoTransferId);
    }
    // The internal test pattern of that code chosen in the main panel's list.
    static ::testing::AssertionResult ChoosePattern(CMainFrame& frame, int code)
    {
        auto* combo = frame.View()->MainControlPanel()->GetDlgItemAs<QComboBox>(CMainControlPanel::kTestPatternId);
        return UserChoose(combo, combo->findData(QVariant::fromValue<qint64>(code)));
    }
    // The "$SP:PTN" frames a display received (a full-screen colour, or none).
    std::vector<std::string> Patterns(int index) { return FramesWith(Sim(index), "PTN"); }

    // The picture page's tab shown; the window's questions are answered from m_boxes.
    CSubPictureAdjustmentPellarPanel& OpenPicturePage(CMainFrame& frame)
    {
        using Page = CSubPictureAdjustmentPellarPanel;
        Page& page = OpenPage<Page>(frame, [](Page& p) { return p.Edit(Page::kContrastId)->isEnabled(); });
        frame.View()->MainControlPanel()->messageBox = m_boxes.Box();
        frame.WallCommands()->messageBox = m_boxes.Box();
        return page;
    }
    // Auto Transfer clicked into the state asked for (its question, if any, answered Yes).
    void SetAutoTransfer(CMainFrame& frame, bool on)
    {
        if ((AutoTransfer.load() != 0) != on) {
            m_boxes.answers = {IDYES};
            ASSERT_TRUE(UserClick(AutoTransferBox(frame)));
        }
        ASSERT_EQ(AutoTransfer.load() != 0, on);
    }
    // Reload from the toolbar; true once the current display's picture is read again.
    bool ReloadAndRead(CMainFrame& frame)
    {
        return UserClick(frame.ToolBarButton(CMainFrame::kReloadId)) &&
               ProcessEventsUntil([this] { return !Device(0).IsPictureInfoIncomplete(); });
    }
    // The manual transfer of the page; true once the first display received its local dimming.
    bool TransferByHand(CMainFrame& frame)
    {
        ClearReceived();
        if (!UserClick(frame.View()->MainControlPanel()->GetDlgItem(CMainControlPanel::kManualTransferId)) ||
            !ProcessEventsUntil([this] { return !FramesWith(Sim(0), "LDM").empty(); })) {
            return false;
        }
        SettleEvents();
        return true;
    }
};

}  // namespace

TEST_F(MainPanelTransferLoopbackTest, AutoTransferOnAsksBeforeItDropsHeldEdits)
{
    using Page = CSubPictureAdjustmentPellarPanel;
    StartWall(5, "127.0.152.1");
    TempFolder folder;
    CPendrelHelper& trace = GetPendrelHelper();
    ASSERT_TRUE(trace.LoadFromFolder(GetProgramFolder(), "libqv_test_pendrel.so"));
    ASSERT_TRUE(trace.StartLogger(folder.Path()));
    const ReleaseTrace releaseTrace;
    RecordingCommands commands;
    CMainFrame frame(commands);
    Page& page = OpenPage<Page>(frame, [](Page& p) { return p.Edit(Page::kContrastId)->isEnabled(); });
    frame.View()->MainControlPanel()->messageBox = m_boxes.Box();
    QCheckBox* box = AutoTransferBox(frame);
    auto* manual = frame.View()->MainControlPanel()->GetDlgItemAs<QPushButton>(CMainControlPanel::kManualTransferId);
    CEditEx* contrast = page.Edit(Page::kContrastId);
    ASSERT_TRUE(box->isChecked());
    const QString shown = contrast->text();
    ASSERT_NE(shown, "70");

    // Off, then 70 typed: the edit is held.
    ASSERT_TRUE(UserClick(box));
    ASSERT_EQ(AutoTransfer.load(), 0);
    EXPECT_TRUE(manual->isEnabled());
    ASSERT_TRUE(UserType(contrast, "70"));
    ASSERT_TRUE(UserKey(contrast, Qt::Key_Tab));
    ASSERT_TRUE(ProcessEventsUntil([&] { return page.HasEditData(); }));
    ClearReceived();
    commands.calls.clear();

    // On: asked; No keeps the edit and leaves Auto Transfer off.
    m_boxes.answers = {IDNO};
    ASSERT_TRUE(UserClick(box));
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"Question.ClearEditData"});
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(AutoTransfer.load(), 0);
    EXPECT_TRUE(manual->isEnabled());
    EXPECT_TRUE(page.HasEditData());
    EXPECT_EQ(contrast->text(), "70");

    // On again: Yes drops the edit, the page shows the display's value again, nothing was sent.
    m_boxes.answers = {IDYES};
    ASSERT_TRUE(UserClick(box));
    EXPECT_EQ(m_boxes.shown.size(), 2U);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(AutoTransfer.load(), 1);
    EXPECT_FALSE(manual->isEnabled());
    EXPECT_FALSE(page.HasEditData());
    EXPECT_EQ(contrast->text(), shown);
    SettleEvents();
    EXPECT_EQ(std::count(commands.calls.begin(), commands.calls.end(), "QueueBatch"), 0);
    EXPECT_TRUE(FramesWith(Sim(0), "PIC").empty());

    // Off once more: nothing held, nothing asked.
    ASSERT_TRUE(UserClick(box));
    EXPECT_EQ(AutoTransfer.load(), 0);
    EXPECT_FALSE(page.HasEditData());
    EXPECT_EQ(m_boxes.shown.size(), 2U);
    frame.close();
    trace.Release();
    const std::string log = TempFolder::ReadFile(folder / "trace.log");
    EXPECT_NE(log.find("|Change AutoTransfer False|"), std::string::npos) << log;
    EXPECT_NE(log.find("|Change AutoTransfer True|"), std::string::npos) << log;
    EXPECT_EQ(log.find("Change Auto Transfer"), std::string::npos) << log;
}

TEST_F(MainPanelTransferLoopbackTest, ReloadShowsTheCurrentDisplaysTestPatternAgain)
{
    StartWall(5, "127.0.153.1");
    RecordingCommands commands;
    CMainFrame frame(commands);
    OpenPage<CSubPictureAdjustmentPellarPanel>(frame);
    ASSERT_TRUE(ChoosePattern(frame, kRed));
    ASSERT_EQ(Patterns(0).size(), 1U);
    const std::string red = Patterns(0).front();
    ASSERT_EQ(GetDisplayDeviceManager().GetDeviceAt(0)->GetPatternType(), kRed);
    ClearReceived();

    ASSERT_TRUE(UserClick(frame.ToolBarButton(32781)));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Patterns(0).empty(); }));
    SettleEvents();
    EXPECT_EQ(Patterns(0), std::vector<std::string>{red});
    EXPECT_EQ(GetDisplayDeviceManager().GetDeviceAt(0)->GetPatternType(), kRed);
    // Its input follows the pattern, as after a picture-mode change.
    const std::vector<std::string> frames = [&] {
        std::vector<std::string> all;
        for (const std::vector<uint8_t>& request : Sim(0).Received()) {
            all.emplace_back(request.begin(), request.end());
        }
        return all;
    }();
    const auto pattern = std::find_if(frames.begin(), frames.end(),
                                      [](const std::string& f) { return f.find("PTN") != std::string::npos; });
    EXPECT_NE(std::find_if(pattern, frames.end(), [](const std::string& f) { return f.find("IMS") != std::string::npos; }),
              frames.end());
    frame.close();
}

TEST_F(MainPanelTransferLoopbackTest, ColourMatchingOnTakesThePatternOffItsTargetsOnly)
{
    using Page = CSubColorMatchingCorrinPanel;
    StartWall(8, "127.0.154.1");
    RecordingCommands commands;
    CMainFrame frame(commands);
    CMainControlPanel* panel = frame.View()->MainControlPanel();
    Page& page = OpenPage<Page>(frame, [this](Page&) {
        return !Device(0).IsColorMatchingIncomplete() && Device(0).GetColorMatchingTestPattern().has_value();
    });
    // Red on every display, then only the current one stays a target.
    ASSERT_TRUE(UserClick(panel->GetDlgItemAs<QPushButton>(CMainControlPanel::kAllOnId)));
    SettleEvents();
    ASSERT_TRUE(ChoosePattern(frame, kRed));
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Patterns(i).size(), 1U) << i;
    }
    ASSERT_TRUE(UserClick(panel->GetDlgItemAs<QPushButton>(CMainControlPanel::kAllOffId)));
    SettleEvents();
    ClearReceived();

    page.UpdateFromDevice();
    ASSERT_TRUE(UserClick(page.ControlAs<QCheckBox>(Page::kColorMatchingEnableId)));
    ASSERT_TRUE(UserChoose(page.ControlAs<QComboBox>(Page::kTestPatternComboId), 1));
    ASSERT_TRUE(ProcessEventsUntil([&] { return panel->IsColorMatchingOn(); }));
    SettleEvents();
    EXPECT_EQ(Patterns(0).size(), 1U);
    EXPECT_TRUE(Patterns(1).empty());
    EXPECT_TRUE(Patterns(2).empty());
    EXPECT_EQ(GetDisplayDeviceManager().GetDeviceAt(0)->GetPatternType(), 1);
    EXPECT_EQ(GetDisplayDeviceManager().GetDeviceAt(1)->GetPatternType(), kRed);
    EXPECT_EQ(panel->GetDlgItemAs<QComboBox>(CMainControlPanel::kTestPatternId)->currentData().toInt(), 1);
    frame.close();
}

// Local dimming on a second-generation display in service mode, where the picture page's manual
// transfer sends it: Reload reads what the display reports (off as on), and the transfer of the
// page without edits leaves it so.
TEST_F(MainPanelTransferLoopbackTest, ThePictureReadKeepsTheLocalDimmingTheDisplayReports)
{
    ScopedAppValue service{ServiceMode, 1};
    StartWall(10, "127.0.156.1");
    RecordingCommands commands;
    CMainFrame frame(commands);
    OpenPicturePage(frame);
    ASSERT_NO_FATAL_FAILURE(SetAutoTransfer(frame, false));
    for (const char* reported : {"0", "1"}) {
        SCOPED_TRACE(reported);
        Sim(0).UpdateState([&](SimDisplayState& s) { s.values["QSP:LDM"] = reported; });
        ASSERT_TRUE(ReloadAndRead(frame));
        ASSERT_TRUE(TransferByHand(frame));
        EXPECT_EQ(AskText(Sim(0), "QSP:LDM"), reported);
    }
    frame.close();
}

// The local dimming the user switches on the picture page goes out with Auto Transfer, and the
// program keeps it: a later transfer of the page without edits sends the user's choice again, not
// what was read before it.
TEST_F(MainPanelTransferLoopbackTest, TheLocalDimmingTheUserSwitchesIsKeptForLaterTransfers)
{
    using Page = CSubPictureAdjustmentPellarPanel;
    ScopedAppValue service{ServiceMode, 1};
    StartWall(10, "127.0.157.1");
    RecordingCommands commands;
    CMainFrame frame(commands);
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        const std::string chosen = on ? "1" : "0";
        Sim(0).UpdateState([&](SimDisplayState& s) { s.values["QSP:LDM"] = on ? "0" : "1"; });
        Page& page = OpenPicturePage(frame);
        ASSERT_NO_FATAL_FAILURE(SetAutoTransfer(frame, true));
        ASSERT_TRUE(ReloadAndRead(frame));
        ASSERT_EQ(Device(0).GetLocalDimmingState(), on ? 0 : 1);
        m_boxes.answers = {IDYES};
        ASSERT_TRUE(UserClick(page.Control(on ? Page::kLocalDimmingOnId : Page::kLocalDimmingOffId)));
        ASSERT_TRUE(ProcessEventsUntil([&] { return AskText(Sim(0), "QSP:LDM") == chosen; }));
        SettleEvents();
        // Another page and back drops what the page held; then the page goes out as it is.
        OpenPage<CSubOtherPellarPanel>(frame);
        OpenPicturePage(frame);
        ASSERT_NO_FATAL_FAILURE(SetAutoTransfer(frame, false));
        ASSERT_TRUE(TransferByHand(frame));
        EXPECT_EQ(AskText(Sim(0), "QSP:LDM"), chosen);
    }
    frame.close();
}
