// The second-generation picture page inside the real main window against a simulated wall of
// three LAN displays on loopback (block 127.0.100.x), used as a person would: the colour
// temperature goes to the display at once even with AutoTransfer off while the gamma waits, the
// white balance of a new colour temperature is read before it is shown, Beamtag Internal locks
// the backlight, the sensor transfer reaches every checked display, and a white-balance transfer
// over displays on different inputs (named as switched where a display was switched at its remote
// after the program read it), or of a white balance the display did not tell, sends nothing, as
// a list's transfer sends nothing for a value the display did not tell. A screenshot of the page
// is saved for a person to look at.

#include "app/stringtable.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/pellardisplaydevice.h"
#include "tests/view/common/userinput.h"
#include "tests/view/settings/settingspageloopbacksupport.h"
#include "view/common/editex.h"
#include "view/mainwindow/copyotherwbdialog.h"
#include "view/common/checklistboxex.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/settings/subpictureadjustmentpellarpanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Page = CSubPictureAdjustmentPellarPanel;

class SubPicturePellarLoopbackTest : public SettingsPageLoopbackTest {
protected:
    // Three displays; each one's input, picture mode and colour temperature as it reports them.
    void StartWall(int modelType, const char* firstAddress, const SimWallSetup& setup = {})
    {
        SimWallWindowTest::StartWall(modelType, 3, firstAddress, setup);
        for (int i = 0; i < static_cast<int>(m_wall->Count()); ++i) {
            CPellarDisplayDevice& device = Device(i);
            auto* control = dynamic_cast<CDisplayCommandControlPellarEx*>(device.GetCommandControl());
            ASSERT_NE(control, nullptr);
            int input = -1;
            int mode = -1;
            int temperature = -1;
            ASSERT_EQ(control->GetInput(&device, &input), 0);
            device.SelectInput(input);
            ASSERT_EQ(control->GetPictureMode(&device, &mode), 0);
            device.SelectPictureMode(mode);
            ASSERT_EQ(control->GetColorTemperature(&device, &temperature), 0);
            device.SetColorTemperature(temperature);
        }
    }

    // The picture tab shown once the first display's selection has started the sender.
    Page& OpenPicturePage(CMainFrame& frame, RecordingCommands& commands)
    {
        return OpenPage<Page>(frame, [&](Page&) {
            return std::find(commands.calls.begin(), commands.calls.end(), "Start") != commands.calls.end();
        });
    }

    static void SetAutoTransfer(CMainFrame& frame, bool on)
    {
        auto* box = frame.View()->MainControlPanel()->GetDlgItemAs<QCheckBox>(CMainControlPanel::kAutoTransferId);
        if (box->isChecked() != on) {
            box->click();
        }
        ASSERT_EQ(AutoTransfer.load(), on ? 1 : 0);
    }

    // The first and the last display checked, the middle one not.
    void CheckFirstAndLast()
    {
        Device(0).SetSelected(true);
        Device(1).SetSelected(false);
        Device(2).SetSelected(true);
    }
    CSimDisplay& Sim(int index) { return m_wall->Display(static_cast<size_t>(index)); }
    void ClearReceived()
    {
        for (size_t i = 0; i < m_wall->Count(); ++i) {
            m_wall->Display(i).ClearReceived();
        }
    }
};

}  // namespace

TEST_F(SubPicturePellarLoopbackTest, ColourTemperatureGoesAtOnceGammaWaitsAndTheNewWhiteBalanceIsRead)
{
    StartWall(5, "127.0.100.1");
    RecordingCommands commands;
    CMainFrame frame(commands);
    Page& page = OpenPicturePage(frame, commands);
    SetAutoTransfer(frame, false);
    page.UpdateFromDevice();
    CPellarDisplayDevice& current = Device(0);
    ASSERT_EQ(GetDisplayDeviceManager().GetCurrentDevice(), &current);
    ASSERT_TRUE(page.ControlAs<QComboBox>(Page::kGammaId)->isEnabled());

    ClearReceived();
    ChooseItem(page.ControlAs<QComboBox>(Page::kGammaId), 258);
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_TRUE(FramesWith(Sim(0), "GMM").empty());
    EXPECT_TRUE(page.HasEditData());

    // User2's white balance is not known yet: the change reads it before the edits show it.
    {
        const auto lock = current.Lock();
        ASSERT_EQ(current.GetCurrentWhiteBalanceSetting(Page::kUser2ColorTemperature), nullptr);
    }
    ChooseItem(page.ControlAs<QComboBox>(Page::kColorTemperatureId), Page::kUser2ColorTemperature);
    // The set (after the read of the value it replaces, kept for Undo).
    const std::vector<std::string> sets = FramesWith(Sim(0), "VPC:TMP");
    ASSERT_FALSE(sets.empty());
    EXPECT_NE(sets.front().find("U02"), std::string::npos) << sets.front();
    EXPECT_EQ(current.GetColorTemperature(), Page::kUser2ColorTemperature);
    EXPECT_FALSE(FramesWith(Sim(0), "QWB").empty());
    EXPECT_TRUE(current.GetGainR().has_value());
    EXPECT_TRUE(page.Edit(Page::kGainRId)->isEnabled());
    EXPECT_EQ(page.Edit(Page::kGainRId)->text(), QString::number(Page::GainToShown(*current.GetGainR()), 'f', 1));
    EXPECT_TRUE(FramesWith(Sim(1), "TMP").empty());
    EXPECT_TRUE(FramesWith(Sim(0), "GMM").empty());
    // The copy button belongs to the user colour temperatures.
    EXPECT_FALSE(page.Control(Page::kApplyOtherWbId)->isHidden());
    frame.close();
}

TEST_F(SubPicturePellarLoopbackTest, AWhiteBalanceTransferOverDisplaysOnDifferentInputsSendsNothing)
{
    // Display 2 uses another input than the current display, as the program read it.
    SimWallSetup onAnotherInput;
    onAnotherInput.prepare = [](size_t index, CSimDisplay& display) {
        if (index == 2) {
            display.UpdateState([](SimDisplayState& state) { state.values["QMI"] = "DV1"; });
        }
    };
    StartWall(5, "127.0.100.11", onAnotherInput);
    RecordingCommands commands;
    CMainFrame frame(commands);
    Page& page = OpenPicturePage(frame, commands);
    page.UpdateFromDevice();
    CheckFirstAndLast();
    ClearReceived();
    page.ControlAs<QPushButton>(Page::kWhiteBalanceTransferId)->click();
    ASSERT_EQ(m_boxes.shown.size(), 1U);
    EXPECT_EQ(m_boxes.shown[0], "Error.Pellar.WhiteBalanceTransfer");
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(FramesWith(Sim(i), "VWB").empty()) << i;
    }

    // Both on one input: the values typed a moment ago go out before their timer fires.
    Sim(2).UpdateState([](SimDisplayState& state) { state.values.erase("QMI"); });
    {
        const auto lock = Device(0).Lock();
        Device(0).SetColorTemperature(Page::kUser1ColorTemperature);
    }
    for (int i : {0, 2}) {
        auto* control = dynamic_cast<CDisplayCommandControlPellarEx*>(Device(i).GetCommandControl());
        ASSERT_EQ(control->SetColorTemperature(&Device(i), Page::kUser1ColorTemperature), 0);
    }
    page.UpdateFromDevice();
    page.Edit(Page::kGainRId)->setText("120.5");
    ASSERT_TRUE(page.Edit(Page::kGainRId)->IsChangePending());
    ClearReceived();
    page.ControlAs<QPushButton>(Page::kWhiteBalanceTransferId)->click();
    EXPECT_EQ(m_boxes.shown.size(), 1U);
    for (int i : {0, 2}) {
        const std::vector<std::string> gains = FramesWith(Sim(i), "RGN");
        ASSERT_FALSE(gains.empty()) << i;
        EXPECT_NE(gains.front().find("242"), std::string::npos) << gains.front();
    }
    EXPECT_TRUE(FramesWith(Sim(1), "VWB").empty());
    frame.close();
}

// The white-balance transfer refuses a checked display that shows another input, picture mode or
// colour temperature than the page. A display switched at its remote after the program read it
// (the current display itself, which the page shows as read, or another one) is named as
// switched, with the way to read it again; a display the program read on another input is named
// as one that must match the current display. Nothing goes out either way.
TEST_F(SubPicturePellarLoopbackTest, AWhiteBalanceTransferToADisplaySwitchedAtItsRemoteSaysSo)
{
    const std::string switched =
        "The white balance cannot be transferred: a checked display now shows another input, picture mode or "
        "colour temperature than the page, as it was switched after the program read it. File > Reload reads what "
        "the displays show now.";
    const std::string differs =
        "The white balance cannot be transferred: every checked display must use the same input, picture mode and "
        "colour temperature as the current display.";
    const struct {
        const char* name;
        const char* address;
        int display;      // the display switched; the current display (0) and it are checked
        bool beforeRead;  // switched before the program read the wall
        const std::string& text;
    } rows[] = {
        {"the current display, alone checked, switched after the read", "127.0.100.201", 0, false, switched},
        {"another checked display switched after the read", "127.0.100.211", 1, false, switched},
        {"another checked display on another input when read", "127.0.100.221", 1, true, differs},
    };
    // DVI1, VIVID, 9300K where the page shows HDMI1, STANDARD, 6500K.
    const auto atTheRemote = [](CSimDisplay& display) {
        for (const char* request : {"IMS:DV1", "VPC:MENVIV", "VPC:TMP093"}) {
            AskText(display, request);
        }
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SimWallSetup setup;
        if (row.beforeRead) {
            setup.prepare = [&](size_t index, CSimDisplay& display) {
                if (static_cast<int>(index) == row.display) {
                    atTheRemote(display);
                }
            };
        }
        StartWall(5, row.address, setup);
        {
            RecordingCommands commands;
            CMainFrame frame(commands);
            Page& page = OpenPicturePage(frame, commands);
            SettleEvents();
            CMainControlPanel* main = frame.View()->MainControlPanel();
            ASSERT_TRUE(quilvane::test::UserClick(main->GetDlgItem(CMainControlPanel::kAllOffId)));
            if (row.display != 0) {
                CCheckListBoxEx* list = main->DisplayList();
                const QRect line = list->visualItemRect(list->item(row.display));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, line.center().y()));
            }
            SettleEvents();
            std::vector<CDisplayDevice*> checked;
            GetDisplayDeviceManager().GetSelectedDevices(checked);
            ASSERT_EQ(checked.size(), row.display == 0 ? 1U : 2U);
            if (!row.beforeRead) {
                atTheRemote(Sim(row.display));
            }
            ASSERT_EQ(AskText(Sim(row.display), "QMI"), "DV1");
            ClearReceived();
            m_boxes.shown.clear();
            ASSERT_TRUE(quilvane::test::UserClick(page.Control(Page::kWhiteBalanceTransferId)));
            SettleEvents();
            ASSERT_EQ(m_boxes.shown.size(), 1U);
            EXPECT_EQ(TextByKey(m_boxes.shown[0]), row.text);
            for (int i = 0; i < 3; ++i) {
                EXPECT_TRUE(FramesWith(Sim(i), "VWB").empty()) << i;
                EXPECT_TRUE(FramesWith(Sim(i), "RGN").empty()) << i;
            }
            frame.close();
        }
        StopWall();
    }
}

// The current display refuses to tell its white balance. Its edits show no value of the display,
// so the white-balance transfer to every checked display sends none: the other displays keep
// their own drives and cutoffs, asked over their own protocol, and the current display, which
// still refuses to tell, keeps everything it holds.
TEST_F(SubPicturePellarLoopbackTest, AWhiteBalanceTheDisplayDidNotTellIsNotTransferred)
{
    StartWall(5, "127.0.100.31");
    Sim(0).SetTextHandler("QWB", [](SimDisplayState&, const SimTextRequest&) { return SimTextResult{false, "", "ERR3"}; });
    RecordingCommands commands;
    CMainFrame frame(commands);
    Page& page = OpenPicturePage(frame, commands);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !FramesWith(Sim(0), "QWB").empty(); }));
    SettleEvents();

    const char* const values[] = {"QWB:RDR", "QWB:GDR", "QWB:BDR", "QWB:RCT", "QWB:GCT", "QWB:BCT"};
    std::vector<std::vector<std::string>> before(3);
    for (int i : {1, 2}) {
        for (const char* value : values) {
            before[static_cast<size_t>(i)].push_back(AskText(Sim(i), value));
        }
    }
    const SimDisplayState currentBefore = Sim(0).State();
    ASSERT_TRUE(quilvane::test::UserClick(frame.View()->MainControlPanel()->GetDlgItem(CMainControlPanel::kAllOnId)));
    SettleEvents();
    ClearReceived();
    ASSERT_TRUE(quilvane::test::UserClick(page.Control(Page::kWhiteBalanceTransferId)));
    SettleEvents();
    EXPECT_TRUE(m_boxes.shown.empty());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(FramesWith(Sim(i), "VWB").empty()) << i;
    }
    for (int i : {1, 2}) {
        for (size_t k = 0; k < std::size(values); ++k) {
            EXPECT_EQ(AskText(Sim(i), values[k]), before[static_cast<size_t>(i)][k]) << i << " " << values[k];
        }
    }
    EXPECT_EQ(Sim(0).State().values, currentBefore.values);
    frame.close();
}

// The current display refuses one query of a list the picture page transfers (colour
// temperature, dynamic backlight control, ambient light sensor, Beamtag function). The list shows nothing for it,
// and its Transfer to Checked, with every display checked, sends nothing for it: each display keeps
// what it holds, asked over its own protocol.
TEST_F(SubPicturePellarLoopbackTest, AListValueTheDisplayDidNotTellShowsNothingAndItsTransferSendsNothing)
{
    const struct {
        int model;
        const char* address;
        const char* command;    // the query refused
        const char* parameter;  // its sub-item
        int combo;
        int transfer;
        const char* setFrame;  // what a transfer of the value would send
    } cases[] = {
        {5, "127.0.100.111", "QPC", "TMP", Page::kColorTemperatureId, Page::kColorTemperatureTransferId, "VPC:TMP"},
        {5, "127.0.100.121", "QSG", "DBC", Page::kDynamicBacklightId, Page::kDynamicBacklightTransferId, "SSG:DBC"},
        {23, "127.0.100.131", "QSU", "ALS", Page::kAmbientLightSensorId, Page::kAmbientLightTransferId, "SSU:ALS"},
        {9, "127.0.100.141", "QBT", "MOD", Page::kBeamtagFunctionId, Page::kBeamtagTransferId, "BTG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setFrame);
        SettingsPageLoopbackTest::StartWall(c.model, c.address);
        const std::string parameter = c.parameter;
        const std::string query = std::string(c.command) + ":" + parameter;
        const SimTextHandler answer = CSimDisplay::DefaultTextHandlers().at(c.command);
        Sim(0).SetTextHandler(c.command, [parameter, answer](SimDisplayState& s, const SimTextRequest& r) {
            if (r.parameter.rfind(parameter, 0) == 0) {
                return SimTextResult{false, "", "ERR3"};
            }
            return answer(s, r);
        });
        {
            RecordingCommands commands;
            CMainFrame frame(commands);
            Page& page = OpenPicturePage(frame, commands);
            ASSERT_TRUE(ProcessEventsUntil([&] { return !FramesWith(Sim(0), query).empty(); }));
            SettleEvents();
            auto* combo = page.ControlAs<QComboBox>(c.combo);
            ASSERT_NE(combo, nullptr);
            EXPECT_EQ(combo->currentIndex(), -1) << combo->currentText().toStdString();

            std::vector<std::string> before;
            for (int i : {1, 2}) {
                before.push_back(AskText(Sim(i), query));
            }
            const SimDisplayState currentBefore = Sim(0).State();
            ASSERT_TRUE(quilvane::test::UserClick(frame.View()->MainControlPanel()->GetDlgItem(CMainControlPanel::kAllOnId)));
            SettleEvents();
            ClearReceived();
            auto* transfer = page.ControlAs<QPushButton>(c.transfer);
            ASSERT_NE(transfer, nullptr);
            if (transfer->isEnabled()) {
                ASSERT_TRUE(quilvane::test::UserClick(transfer));
            }
            SettleEvents();
            for (int i = 0; i < 3; ++i) {
                EXPECT_TRUE(FramesWith(Sim(i), c.setFrame).empty()) << i;
            }
            for (int i : {1, 2}) {
                EXPECT_EQ(AskText(Sim(i), query), before[static_cast<size_t>(i - 1)]) << i;
            }
            // The current display still refuses to tell: it holds what it held.
            EXPECT_EQ(Sim(0).State().values, currentBefore.values);
            frame.close();
        }
        StopWall();
    }
}

TEST_F(SubPicturePellarLoopbackTest, BeamtagInternalLocksTheBacklight)
{
    StartWall(9, "127.0.100.21");
    RecordingCommands commands;
    CMainFrame frame(commands);
    Page& page = OpenPicturePage(frame, commands);
    {
        const auto lock = Device(0).Lock();
        Device(0).SetEcoMode(0);
        Device(0).SetPowerSave(0);
        Device(0).SetBeamtagFunction(0);
    }
    page.UpdateFromDevice();
    ASSERT_TRUE(page.Edit(Page::kBacklightId)->isEnabled());
    ASSERT_FALSE(page.ControlAs<QComboBox>(Page::kBeamtagBacklightId)->isEnabled());
    ClearReceived();
    ASSERT_TRUE(page.ControlAs<QComboBox>(Page::kBeamtagFunctionId)->isEnabled());
    ChooseItem(page.ControlAs<QComboBox>(Page::kBeamtagFunctionId), 2);
    EXPECT_FALSE(FramesWith(Sim(0), "BTG").empty());
    EXPECT_EQ(Device(0).GetBeamtagFunction(), 2);
    EXPECT_FALSE(page.Edit(Page::kBacklightId)->isEnabled());
    EXPECT_FALSE(page.Control(1316)->isEnabled());
    EXPECT_FALSE(page.ControlAs<QComboBox>(Page::kDynamicBacklightId)->isEnabled());
    EXPECT_TRUE(page.ControlAs<QComboBox>(Page::kBeamtagBacklightId)->isEnabled());
    frame.close();
}

TEST_F(SubPicturePellarLoopbackTest, TheSensorTransferReachesEveryCheckedDisplay)
{
    StartWall(23, "127.0.100.31");
    RecordingCommands commands;
    CMainFrame frame(commands);
    Page& page = OpenPicturePage(frame, commands);
    page.UpdateFromDevice();
    CheckFirstAndLast();
    auto* sensor = page.ControlAs<QComboBox>(Page::kAmbientLightSensorId);
    const int index = sensor->findData(QVariant::fromValue<qint64>(2));
    ASSERT_GE(index, 0);
    sensor->setCurrentIndex(index);  // shown, not sent
    ClearReceived();
    page.ControlAs<QPushButton>(Page::kAmbientLightTransferId)->click();
    for (int i : {0, 2}) {
        const std::vector<std::string> frames = FramesWith(Sim(i), "ALS");
        ASSERT_FALSE(frames.empty()) << i;
        EXPECT_EQ(Device(i).GetAmbientLightSensor(), 2) << i;
    }
    EXPECT_TRUE(FramesWith(Sim(1), "ALS").empty());
    frame.close();
}

TEST_F(SubPicturePellarLoopbackTest, ApplyingTheOtherWhiteBalanceReadsTheMissingOnesFirst)
{
    StartWall(5, "127.0.100.51");
    auto* control = dynamic_cast<CDisplayCommandControlPellarEx*>(Device(0).GetCommandControl());
    ASSERT_EQ(control->SetColorTemperature(&Device(0), Page::kUser1ColorTemperature), 0);
    RecordingCommands commands;
    CMainFrame frame(commands);
    Page& page = OpenPicturePage(frame, commands);
    page.UpdateFromDevice();
    ASSERT_FALSE(page.Control(Page::kApplyOtherWbId)->isHidden());
    ASSERT_TRUE(Device(0).IsWhiteBalanceIncomplete());
    bool shown = false;
    bool editingUser1 = false;
    page.runCopyOtherWbDialog = [&](CCopyOtherWBDialog& dialog) {
        shown = true;
        editingUser1 = dialog.editingUser1;
    };
    ClearReceived();
    page.ControlAs<QPushButton>(Page::kApplyOtherWbId)->click();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(editingUser1);
    EXPECT_FALSE(FramesWith(Sim(0), "QWB").empty());
    EXPECT_FALSE(Device(0).IsWhiteBalanceIncomplete());
    frame.close();
}

TEST_F(SubPicturePellarLoopbackTest, ScreenshotOfThePageOfAGroup4Model)
{
    StartWall(24, "127.0.100.41");
    RecordingCommands commands;
    CMainFrame frame(commands);
    Page& page = OpenPicturePage(frame, commands);
    page.UpdateFromDevice();
    SettleEvents();
    EXPECT_TRUE(page.Edit(Page::kContrastId)->isEnabled());
    SaveScreenshot(page, "picture-page-model24.png");
    frame.close();
}
