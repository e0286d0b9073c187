// The local-dimming radios of the second-generation picture page (service mode) inside the real
// main window against a simulated wall of three type-4 LAN displays on loopback (block
// 127.0.100.16x-18x), used as a person would: the radios show what the display holds, also after
// switching tabs, and neither while the display refuses to tell; the group's transfer sends the
// state shown to every checked display, and what the user picks goes out with it.

#include "platform/clock.h"
#include "tests/model/calibrationsimfixture.h"
#include "tests/view/calibration/calibrationpagesupport.h"
#include "tests/view/common/userinput.h"
#include "tests/view/pollingclock.h"
#include "tests/view/settings/settingspageloopbacksupport.h"
#include "view/common/checklistboxex.h"
#include "view/common/editex.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/mainwindow/mainframewallcommands.h"
#include "view/settings/subotherpellarpanel.h"
#include "view/settings/subpictureadjustmentpellarpanel.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <memory>
#include <string>

using quilvane::test::UserClick;

namespace {

using Page = CSubPictureAdjustmentPellarPanel;

class PellarLocalDimmingLoopbackTest : public SettingsPageLoopbackTest {
protected:
    CSimDisplay& Sim(int index) { return m_wall->Display(static_cast<size_t>(index)); }

    // What the simulated display holds, from its own state ("" when it never had a value).
    std::string Held(int index)
    {
        const SimDisplayState state = Sim(index).State();
        const auto found = state.values.find("QSP:LDM");
        return found != state.values.end() ? found->second : std::string();
    }
    void Hold(int index, const char* value)
    {
        Sim(index).UpdateState([value](SimDisplayState& s) { s.values["QSP:LDM"] = value; });
    }
    // The display answers every local-dimming query with an error; the rest as before.
    void RefuseLocalDimmingQuery(int index)
    {
        const SimTextHandler previous = CSimDisplay::DefaultTextHandlers().at("QSP");
        Sim(index).SetTextHandler("QSP", [previous](SimDisplayState& s, const SimTextRequest& r) {
            if (r.parameter.rfind("LDM", 0) == 0) {
                return SimTextResult{false, "", "ERR3"};
            }
            return previous(s, r);
        });
    }
    // The local-dimming set frames a display received.
    std::vector<std::string> Sets(int index) { return FramesWith(Sim(index), "OSP:LDM"); }
    void ClearReceived()
    {
        for (size_t i = 0; i < m_wall->Count(); ++i) {
            m_wall->Display(i).ClearReceived();
        }
    }

    // The picture tab shown once the current display's picture (its local dimming among it) was
    // asked for; the window's questions are answered from m_boxes.
    Page& OpenPicturePage(CMainFrame& frame)
    {
        Page& page = OpenPage<Page>(frame, [this](Page& p) {
            return p.Edit(Page::kContrastId)->isEnabled() && !FramesWith(Sim(0), "QSP:LDM").empty();
        });
        frame.View()->MainControlPanel()->messageBox = m_boxes.Box();
        SettleEvents();
        return page;
    }
    // Another tab, then the picture tab again.
    Page& SwitchTabsAndBack(CMainFrame& frame)
    {
        OpenPage<CSubOtherPellarPanel>(frame);
        Page& page = OpenPage<Page>(frame);
        SettleEvents();
        return page;
    }
    void SetAutoTransfer(CMainFrame& frame, bool on)
    {
        auto* box = frame.View()->MainControlPanel()->GetDlgItemAs<QCheckBox>(CMainControlPanel::kAutoTransferId);
        if ((AutoTransfer.load() != 0) != on) {
            m_boxes.answers = {IDYES};
            ASSERT_TRUE(UserClick(box));
        }
        ASSERT_EQ(AutoTransfer.load() != 0, on);
    }
    // "on", "off" or "neither": what the radios show.
    static std::string Shown(Page& page)
    {
        const bool on = page.ControlAs<QRadioButton>(Page::kLocalDimmingOnId)->isChecked();
        const bool off = page.ControlAs<QRadioButton>(Page::kLocalDimmingOffId)->isChecked();
        return on && off ? "both" : on ? "on" : off ? "off" : "neither";
    }
    bool Asked(const char* key) const
    {
        return std::find(m_boxes.shown.begin(), m_boxes.shown.end(), key) != m_boxes.shown.end();
    }

    ScopedAppValue m_service{ServiceMode, 1};
};

}  // namespace

// The display holds local dimming off: the page shows Off, also after another tab. The transfer
// with the radio untouched sends that Off, after the question, to every checked display, also to
// one the program read as Off that was switched on at its own keys since: each display ends off,
// as asked over its own protocol. Declining the question sends nothing.
TEST_F(PellarLocalDimmingLoopbackTest, TheRadioShowsTheDisplaysOffAndAnUntouchedTransferSetsEveryCheckedDisplayToIt)
{
    StartWall(4, "127.0.100.161");
    for (int i : {0, 1, 2}) {
        Hold(i, i == 1 ? "1" : "0");
    }
    RecordingCommands commands;
    CMainFrame frame(commands);
    Page& page = OpenPicturePage(frame);
    EXPECT_EQ(Shown(page), "off");
    EXPECT_EQ(Shown(SwitchTabsAndBack(frame)), "off");

    // The current display alone is checked: it gets the Off it holds, which keeps it off.
    ClearReceived();
    m_boxes.answers = {IDYES};
    ASSERT_TRUE(UserClick(page.Control(Page::kLocalDimmingTransferId)));
    SettleEvents();
    EXPECT_TRUE(Asked("Question.LocalDimmingOFF"));
    EXPECT_EQ(Sets(0).size(), 1U);
    EXPECT_EQ(AskText(Sim(0), "QSP:LDM"), "0");
    EXPECT_EQ(Shown(page), "off");
    for (int i : {1, 2}) {
        EXPECT_TRUE(Sets(i).empty()) << i;  // not checked
    }

    // Display 3 read as Off (shown once as the current display), then switched on at its keys.
    ASSERT_TRUE(UserClick(frame.View()->MainControlPanel()->GetDlgItem(CMainControlPanel::kAllOnId)));
    SettleEvents();
    ASSERT_TRUE(quilvane::test::UserClickRow(frame.View()->MainControlPanel()->DisplayList(), 2));
    ASSERT_TRUE(ProcessEventsUntil([&] { return Device(2).GetLocalDimmingState() == 0; }));
    ASSERT_TRUE(quilvane::test::UserClickRow(frame.View()->MainControlPanel()->DisplayList(), 0));
    ASSERT_TRUE(ProcessEventsUntil([&] { return GetDisplayDeviceManager().GetCurrentDevice() == &Device(0); }));
    SettleEvents();
    ASSERT_EQ(Shown(page), "off");
    Hold(2, "1");
    ASSERT_EQ(Device(2).GetLocalDimmingState(), 0);

    // The question declined: nothing goes out and every display keeps what it holds.
    ClearReceived();
    m_boxes.shown.clear();
    m_boxes.answers = {IDNO};
    ASSERT_TRUE(UserClick(page.Control(Page::kLocalDimmingTransferId)));
    SettleEvents();
    EXPECT_TRUE(Asked("Question.LocalDimmingOFF"));
    for (int i : {0, 1, 2}) {
        EXPECT_TRUE(Sets(i).empty()) << i;
        EXPECT_EQ(AskText(Sim(i), "QSP:LDM"), i == 0 ? "0" : "1") << i;
    }

    // Answered Yes: every checked display gets the Off, and each ends off.
    ClearReceived();
    m_boxes.shown.clear();
    m_boxes.answers = {IDYES};
    ASSERT_TRUE(UserClick(page.Control(Page::kLocalDimmingTransferId)));
    SettleEvents();
    EXPECT_TRUE(Asked("Question.LocalDimmingOFF"));
    for (int i : {0, 1, 2}) {
        const std::vector<std::string> sets = Sets(i);
        ASSERT_EQ(sets.size(), 1U) << i;
        EXPECT_NE(sets.front().find("OSP:LDM0"), std::string::npos) << sets.front();
        EXPECT_EQ(AskText(Sim(i), "QSP:LDM"), "0") << i;
    }
    EXPECT_EQ(Shown(page), "off");
    frame.close();
}

// The display refuses the local-dimming query: neither radio is checked, also after another tab
// and after an Off whose question was declined, and there is nothing to transfer. The user's pick
// goes out with the transfer.
TEST_F(PellarLocalDimmingLoopbackTest, AnUnknownStateShowsNeitherAndTransfersNothingUntilTheUserPicks)
{
    StartWall(4, "127.0.100.171");
    Hold(0, "0");
    RefuseLocalDimmingQuery(0);
    RecordingCommands commands;
    CMainFrame frame(commands);
    Page& page = OpenPicturePage(frame);
    ASSERT_NO_FATAL_FAILURE(SetAutoTransfer(frame, false));
    EXPECT_FALSE(GetDisplayDeviceManager().GetDeviceAt(0)->GetLocalDimmingState());
    EXPECT_EQ(Shown(page), "neither");
    EXPECT_FALSE(page.Control(Page::kLocalDimmingTransferId)->isEnabled());
    ClearReceived();
    EXPECT_EQ(Shown(SwitchTabsAndBack(frame)), "neither");
    EXPECT_FALSE(page.Control(Page::kLocalDimmingTransferId)->isEnabled());
    EXPECT_TRUE(Sets(0).empty());
    EXPECT_EQ(Held(0), "0");

    // Off picked and its question declined: back to neither.
    m_boxes.answers = {IDNO};
    ASSERT_TRUE(UserClick(page.Control(Page::kLocalDimmingOffId)));
    EXPECT_TRUE(Asked("Question.LocalDimmingOFF"));
    EXPECT_EQ(Shown(page), "neither");
    EXPECT_FALSE(page.Control(Page::kLocalDimmingTransferId)->isEnabled());
    m_boxes.shown.clear();

    // On picked (no question), then the transfer.
    ASSERT_TRUE(UserClick(page.Control(Page::kLocalDimmingOnId)));
    SettleEvents();
    EXPECT_EQ(Shown(page), "on");
    EXPECT_TRUE(Sets(0).empty());  // held: Auto Transfer is off
    ASSERT_TRUE(UserClick(page.Control(Page::kLocalDimmingTransferId)));
    SettleEvents();
    EXPECT_EQ(Sets(0).size(), 1U);
    EXPECT_EQ(Held(0), "1");
    EXPECT_FALSE(Asked("Question.LocalDimmingOFF"));
    EXPECT_EQ(Shown(SwitchTabsAndBack(frame)), "on");
    frame.close();
}

// The display holds it off; the user clicks On and transfers: the display ends on. Declining the
// question of a later Off leaves the radios on what the display holds.
TEST_F(PellarLocalDimmingLoopbackTest, TheUsersOnGoesOutWithTheTransfer)
{
    StartWall(4, "127.0.100.181");
    Hold(0, "0");
    RecordingCommands commands;
    CMainFrame frame(commands);
    Page& page = OpenPicturePage(frame);
    ASSERT_NO_FATAL_FAILURE(SetAutoTransfer(frame, false));
    ASSERT_EQ(Shown(page), "off");
    ClearReceived();
    ASSERT_TRUE(UserClick(page.Control(Page::kLocalDimmingOnId)));
    ASSERT_TRUE(UserClick(page.Control(Page::kLocalDimmingTransferId)));
    SettleEvents();
    const std::vector<std::string> sets = Sets(0);
    ASSERT_EQ(sets.size(), 1U);
    EXPECT_NE(sets.front().find("OSP:LDM1"), std::string::npos) << sets.front();
    EXPECT_EQ(Held(0), "1");
    EXPECT_EQ(Shown(page), "on");

    m_boxes.answers = {IDNO};
    ASSERT_TRUE(UserClick(page.Control(Page::kLocalDimmingOffId)));
    EXPECT_TRUE(Asked("Question.LocalDimmingOFF"));
    EXPECT_EQ(Shown(page), "on");
    EXPECT_FALSE(page.HasEditData());
    frame.close();
}

// A display that refuses the local-dimming query. The user's Off, set on the page, is what the
// program sent: Reload keeps it (the radio shows Off), and the calibration page's estimate and
// target measurement, which switch local dimming off while they measure and ask the display what
// to put back, find the display silent and leave it off, as the user set it. Then On the same way.
TEST_F(PellarLocalDimmingLoopbackTest, TheUsersChoiceOutlastsReloadIntoTheMeasurementsWhereTheDisplayDoesNotTell)
{
    // The measurements' waits pass at once; the pages' short polls take real time.
    PollingClock clock;
    ScopedClock useClock(clock);
    StartWall(4, "127.0.100.191");
    Hold(0, "1");
    RefuseLocalDimmingQuery(0);
    const BridgedMeters meters(Sim(0), SimPhotometricDisplay::Generation::Second, SecondGenerationPanel());
    RecordingCommands commands;
    CMainFrame frame(commands);
    Page& page = OpenPicturePage(frame);
    frame.WallCommands()->messageBox = m_boxes.Box();
    ASSERT_EQ(Shown(page), "neither");
    std::unique_ptr<CSubCalibrationPanel> calibration;
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        ASSERT_NO_FATAL_FAILURE(SetAutoTransfer(frame, true));
        m_boxes.answers = {IDYES};
        ASSERT_TRUE(UserClick(page.Control(on ? Page::kLocalDimmingOnId : Page::kLocalDimmingOffId)));
        ASSERT_TRUE(ProcessEventsUntil([&] { return Held(0) == (on ? "1" : "0"); }));
        SettleEvents();

        ClearReceived();
        ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kReloadId)));
        ASSERT_TRUE(ProcessEventsUntil([&] { return !FramesWith(Sim(0), "QSP:LDM").empty() && !Device(0).IsPictureInfoIncomplete(); }));
        SettleEvents();
        EXPECT_EQ(Shown(page), on ? "on" : "off");
        EXPECT_EQ(Shown(SwitchTabsAndBack(frame)), on ? "on" : "off");

        if (!calibration) {
            calibration = ShowCalibrationPage(m_boxes);
        }
        for (const int button : {CSubCalibrationPanel::kEstimateButtonId, CSubCalibrationPanel::kMeasureTargetId}) {
            SCOPED_TRACE(button);
            ClearReceived();
            m_boxes.shown.clear();
            ASSERT_TRUE(UserClick(calibration->GetDlgItem(button)));
            ASSERT_TRUE(ProcessEventsUntil([&] { return !m_boxes.shown.empty(); }));
            SettleEvents();
            // Off while it measured, and back as the user set it.
            const std::vector<std::string> sets = Sets(0);
            ASSERT_FALSE(sets.empty());
            EXPECT_NE(sets.front().find("OSP:LDM0"), std::string::npos) << sets.front();
            EXPECT_EQ(Held(0), on ? "1" : "0");
        }
    }
    calibration.reset();
    frame.close();
}
