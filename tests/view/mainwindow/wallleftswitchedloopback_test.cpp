// Save all, Load all and a cancelled Save all from the main window's toolbar on a wall of two
// type-4 displays, the second one's link lost inside the job's calibration bracket: the message
// names the display and says what the lost link left it in, as the display itself then shows it.
// Simulated displays on loopback, block 127.0.194.x, with the program's clock faked. And a Save all
// that names why a display that turned its requests down was not read (127.0.142.x). And the
// picture page of a display whose link Load all lost inside a picture-mode switch (127.0.194.41).

#include "app/stringtable.h"
#include "app/textsubstitution.h"
#include "tests/simstatecompare.h"
#include "tests/view/common/userinput.h"
#include "tests/view/mainwindow/wallfiletestsupport.h"
#include "view/common/checklistboxex.h"
#include "view/common/progressdialog.h"
#include "view/mainwindow/childview.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/settings/subcontrolpanelbase.h"
#include "view/settings/subpictureadjustmentpellarpanel.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using quilvane::test::UserClick;

namespace {

class WallLeftSwitchedTest : public SimWallFileTest {
protected:
    // Two type-4 displays from address on; the second found with the menu shown and eco mode
    // on, which a calibration bracket switches both off.
    CSimDisplay& StartWithMenuAndEcoOn(const std::string& address)
    {
        StartWall(4, 2, address);
        CSimDisplay& second = m_wall->Display(1);
        second.UpdateState([](SimDisplayState& s) {
            s.values["QSP:OSD"] = "1";
            s.values["QSU:ECS"] = "1";
        });
        return second;
    }
};

}  // namespace

TEST_F(WallLeftSwitchedTest, ASaveWhoseLinkIsLostInsideABracketSaysWhatTheDisplayWasLeftIn)
{
    CSimDisplay& lost = StartWithMenuAndEcoOn("127.0.194.1");
    CMainFrame frame(m_commands);
    OpenFileWindow(frame);
    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kReloadId));
    const SimDisplayState before = lost.State();

    // The display takes the request after calibration mode went on, and closes the link.
    std::mutex mutex;
    bool calibrating = false;
    bool dropped = false;
    lost.SetRequestObserver([&](const std::vector<uint8_t>& wire) {
        const std::lock_guard lock(mutex);
        if (calibrating && !dropped) {
            SimFault fault;
            fault.kind = SimFaultKind::Close;
            fault.times = 1;
            lost.SetFault(fault);
            dropped = true;
        }
        calibrating = calibrating || std::string(wire.begin(), wire.end()).find("VWB:CAL1") != std::string::npos;
    });
    m_boxes.shown.clear();
    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kSaveAllId));
    lost.SetRequestObserver(nullptr);
    ASSERT_TRUE(dropped);

    const std::string address = m_wall->Endpoint(1).Address();
    const std::string left = "WhiteBalanceCalibration=ON, EcoMode=Custom, OSDONOFF=0";
    const std::string told =
        SubstituteText(TextByKey("Error.DisplaysNotSaved"),
                       {"\n" + SubstituteText(TextByKey("Save.NoEarlierEntry"), {address}) + "\n" + address +
                        " was not read: the connection to it was lost during the read.\n" +
                        SubstituteText(TextByKey("Save.LeftSwitchedLinkLost"), {left})}) +
        "\n\n" + TextByKey("Success.SavedOtherDisplays");
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{told});
    // That is what the display shows.
    const SimDisplayState now = lost.State();
    EXPECT_EQ(now.values.at("QWB:CAL") + now.values.at("QSU:ECS") + now.values.at("QSP:OSD"), "100");
    EXPECT_EQ(before.values.at("QSU:ECS") + before.values.at("QSP:OSD"), "11");
    frame.close();
}

// Save all after File > Reload on a wall of two type-4 displays, the second of which turns every
// request down as a display does while it cannot carry out commands (ER401): the message names
// the display and why it was not read, in the words of the command log. Block 127.0.142.x.
TEST_F(WallLeftSwitchedTest, ASaveNamesWhyADisplayThatRefusedToBeReadWasNotRead)
{
    StartWall(4, 2, "127.0.142.101");
    CMainFrame frame(m_commands);
    OpenFileWindow(frame);
    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kReloadId));
    SimFault refusing;
    refusing.kind = SimFaultKind::ErrorReply;
    refusing.errorWord = "ER401";
    m_wall->Display(1).SetFault(refusing);
    m_boxes.shown.clear();
    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kSaveAllId));

    const std::string address = m_wall->Endpoint(1).Address();
    EXPECT_EQ(m_boxes.shown,
              std::vector<std::string>{"These displays could not be read, so their settings were not saved:\n" + address +
                                       " (the file holds no entry for it)\n" + address +
                                       " was not read: it refused a request (Get on screen display). The display cannot "
                                       "carry out this command now.\n\nThe settings of the other displays were saved."});
    frame.close();
}

// Load all, the second display's link lost right after it took the load's switch to another
// picture mode: the display stays in that mode. The user closes the message and picks that
// display: the main panel and the picture page show the picture mode and colour temperature the
// display shows, as they do after File > Reload.
TEST_F(WallLeftSwitchedTest, APageAfterALoadLostInAnotherPictureModeShowsWhatTheDisplayShows)
{
    StartWall(4, 2, "127.0.194.41");
    CSimDisplay& lost = m_wall->Display(1);
    CMainFrame frame(m_commands);
    OpenFileWindow(frame);
    CMainControlPanel* panel = frame.View()->MainControlPanel();
    // The file to load: the wall as it is, every picture mode of the current input with its values.
    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kSaveAllId));
    ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kReloadId));
    const std::string foundMode = AskText(lost, "QPC:MEN");

    struct Drop {
        std::mutex lock;
        bool switched = false;
        bool dropped = false;
    };
    const auto drop = std::make_shared<Drop>();
    lost.SetRequestObserver([drop, foundMode, &lost](const std::vector<uint8_t>& wire) {
        const std::lock_guard lock(drop->lock);
        if (drop->switched && !drop->dropped) {
            SimFault fault;
            fault.kind = SimFaultKind::Close;
            fault.times = 1;
            lost.SetFault(fault);
            drop->dropped = true;
        }
        const std::string text(wire.begin(), wire.end());
        const size_t mode = text.find("VPC:MEN");
        drop->switched = drop->switched || (mode != std::string::npos && text.compare(mode + 7, 3, foundMode) != 0);
    });
    m_boxes.shown.clear();
    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kLoadAllId));
    lost.SetRequestObserver(nullptr);
    ASSERT_TRUE(drop->dropped);
    ASSERT_EQ(m_boxes.shown.size(), 2U);
    ASSERT_NE(AskText(lost, "QPC:MEN"), foundMode) << "the display was not left in another picture mode";

    CSubPanelBase* picture = nullptr;
    for (CSubPanelBase* page : frame.View()->SubControlPanel()->Pages()) {
        picture = picture != nullptr ? picture : dynamic_cast<CSubPictureAdjustmentPellarPanel*>(page);
    }
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(picture->isVisible());
    auto* mode = panel->GetDlgItemAs<QComboBox>(CMainControlPanel::kPictureId);
    auto* temperature = static_cast<CSettingsPageBase*>(picture)->ControlAs<QComboBox>(
        CSubPictureAdjustmentPellarPanel::kColorTemperatureId);
    const auto shown = [&] {
        return "picture mode " + mode->currentText().toStdString() + ", colour temperature " +
               temperature->currentText().toStdString();
    };
    ASSERT_TRUE(quilvane::test::UserClickRow(panel->DisplayList(), 1));
    SettleEvents();
    ASSERT_TRUE(ProcessEventsUntil([] { return OpenWaitDialogs() == 0; }));
    SettleEvents();
    const std::string afterLoad = shown();
    SaveScreenshot(frame, "page_after_lost_load.png");
    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kReloadId));
    SettleEvents();
    ASSERT_TRUE(ProcessEventsUntil([] { return OpenWaitDialogs() == 0; }));
    SettleEvents();
    EXPECT_EQ(afterLoad, shown());
    frame.close();
}

namespace {

// The job whose link to the second display is lost inside its calibration bracket.
enum class LostJob { LoadAll, CancelledSaveAll };

struct LostRow {
    const char* name;
    LostJob job;
    const char* address;  // the test's own
};

class WallLinkLostTest : public WallLeftSwitchedTest, public ::testing::WithParamInterface<LostRow> {};

}  // namespace

// Load all, and a Save all the user cancels, each with the second display's link lost inside the
// calibration bracket: the message says what the lost link left the display in, as the display
// then shows it.
TEST_P(WallLinkLostTest, TheMessageNamesWhatTheLostLinkLeftTheDisplayIn)
{
    const LostRow& row = GetParam();
    CSimDisplay& lost = StartWithMenuAndEcoOn(row.address);
    CMainFrame frame(m_commands);
    OpenFileWindow(frame);
    if (row.job == LostJob::LoadAll) {
        // The file to load: the wall as it is.
        ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kSaveAllId));
        ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
    }
    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kReloadId));

    // The display takes the request after calibration mode went on and closes the link. In the
    // cancelled save that request waits, unanswered, until the user has clicked Cancel.
    struct Drop : AnswerGate {
        bool calibrating = false;
        bool held = false;
        bool dropped = false;
    };
    const auto drop = std::make_shared<Drop>();
    const bool waitForCancel = row.job == LostJob::CancelledSaveAll;
    lost.SetRequestObserver([drop, waitForCancel, &lost](const std::vector<uint8_t>& wire) {
        std::unique_lock lock(drop->lock);
        if (drop->calibrating && !drop->dropped) {
            drop->held = true;
            if (waitForCancel) {
                drop->Wait(lock);
            }
            SimFault fault;
            fault.kind = SimFaultKind::Close;
            fault.times = 1;
            lost.SetFault(fault);
            drop->dropped = true;
        }
        drop->calibrating = drop->calibrating || std::string(wire.begin(), wire.end()).find("VWB:CAL1") != std::string::npos;
    });
    bool clicked = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CProgressDialog*>(QApplication::activeModalWidget());
        auto* cancel = dialog ? dialog->findChild<QPushButton*>(QStringLiteral("ctl2")) : nullptr;
        const bool held = [&] {
            const std::lock_guard lock(drop->lock);
            return drop->held;
        }();
        if (!waitForCancel || clicked || cancel == nullptr || !cancel->isEnabled() || !held) {
            return;
        }
        clicked = true;
        QTimer::singleShot(0, &watch, [drop] { drop->Release(); });
        EXPECT_TRUE(UserClick(cancel));
    });
    watch.start(5);
    m_boxes.shown.clear();
    ASSERT_TRUE(ClickToolBar(frame, row.job == LostJob::LoadAll ? CMainFrame::kLoadAllId : CMainFrame::kSaveAllId));
    watch.stop();
    drop->Release();
    lost.SetRequestObserver(nullptr);
    ASSERT_TRUE(drop->dropped);
    EXPECT_EQ(clicked, waitForCancel);

    const std::string address = m_wall->Endpoint(1).Address();
    if (row.job == LostJob::LoadAll) {
        // The display's line holds the link-lost sentence with each setting the display was left
        // in (how a load words each value is not this row's matter).
        ASSERT_EQ(m_boxes.shown.size(), 2U);
        EXPECT_EQ(m_boxes.shown[0], "Question.SetBulkDisplaySetting");
        const std::string& told = m_boxes.shown[1];
        const std::string notSet = SubstituteText(TextByKey("Error.DisplaysNotSet"), {std::string()});
        EXPECT_EQ(told.rfind(notSet, 0), 0U) << told;
        const std::string line = told.substr(std::min(told.size(), notSet.size()));
        const std::string sentence = SubstituteText(TextByKey("Load.LeftSwitchedLinkLost"), {std::string()});
        EXPECT_EQ(line.rfind("\n" + address + " (" + sentence, 0), 0U) << told;
        EXPECT_EQ(line.back(), ')') << told;
        for (const char* setting : {"WhiteBalanceCalibration=ON", "EcoMode=", "OSDONOFF=0"}) {
            EXPECT_NE(line.find(setting, 2 + address.size() + sentence.size()), std::string::npos) << setting << ": " << told;
        }
    } else {
        const std::string left = "WhiteBalanceCalibration=ON, EcoMode=Custom, OSDONOFF=0";
        EXPECT_EQ(m_boxes.shown, std::vector<std::string>{SubstituteText(
                                     TextByKey("Error.SaveCancelledLeftSwitched"),
                                     {"\n" + address + ": " + SubstituteText(TextByKey("Save.LeftSwitchedLinkLost"), {left})})});
    }
    // That is what the display shows.
    const SimDisplayState now = lost.State();
    EXPECT_EQ(now.values.at("QWB:CAL") + now.values.at("QSU:ECS") + now.values.at("QSP:OSD"), "100");
    frame.close();
}

INSTANTIATE_TEST_SUITE_P(Jobs, WallLinkLostTest,
                         ::testing::Values(LostRow{"LoadAll", LostJob::LoadAll, "127.0.194.11"},
                                           LostRow{"CancelledSaveAll", LostJob::CancelledSaveAll, "127.0.194.21"}),
                         [](const ::testing::TestParamInfo<LostRow>& info) { return info.param.name; });
