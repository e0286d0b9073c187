// The RS-232C tab against a simulated daisy chain on a pseudo-terminal: ID lists by model, the
// search and its messages, and the connect with its identification attempts and reports.

#include "app/stringtable.h"
#include "tests/view/connection/rs232ctestsupport.h"
#include "view/common/comboex.h"
#include "view/connection/connecttabrs232cpanel.h"
#include "view/connection/rs232cconnectjob.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Drives the real connection dialog through its own widgets and checks the dialog, the device
// manager and the frames on the simulated line. A test starts the chain and fills in the user
// settings first, then builds Rs232cDialogUnderTest, because the dialog takes its model, port and
// start ID from those settings. It then sets an ID or a range and presses search or OK. Messages
// of the search land in panelBoxes and reports of a connect in dialogBoxes, so a test can tell
// which side spoke.
struct Rs232cDialogUnderTest {
    Rs232cDialogUnderTest() : dialog(nullptr, 0)
    {
        dialog.messageBox = dialogBoxes.Box();
        panel = dialog.Rs232cPanel();
        panel->messageBox = panelBoxes.Box();
        // Keeps the range and port of the job as the panel starts it, so a test can check them
        // without decoding frames.
        panel->onSearchStarted = [this](const DisplaySearchJob& job) {
            searchedFirst = job.firstId;
            searchedLast = job.lastId;
            searchedPort = job.comPort;
        };
    }
    // Qt does not emit activated() when the index is set by code, so the signal a user's choice
    // would cause is emitted by hand.
    void ChooseModel(int series, int item)
    {
        dialog.SelectSeriesTab(series);
        dialog.ModelCombo()->setCurrentIndex(item);
        emit dialog.ModelCombo()->activated(item);
    }
    QComboBox* Combo(int id) const { return panel->GetDlgItemAs<QComboBox>(id); }
    QCheckBox* EndCheck() const { return panel->GetDlgItemAs<QCheckBox>(CConnectTabRs232cPanel::kEndCheckId); }
    QPushButton* Ok() const { return dialog.GetDlgItemAs<QPushButton>(IDOK); }
    // Selects one ID with the end of the range switched off. The lists start at ID 1, so ID 3 is
    // index 2. The box is clicked rather than set, so that its click handler runs, and only when
    // ticked, because a click toggles it.
    void SetSingle(int id)
    {
        Combo(CConnectTabRs232cPanel::kStartIdId)->setCurrentIndex(id - 1);
        if (EndCheck()->isChecked()) {
            EndCheck()->click();
        }
    }
    // Selects a range with the end box ticked. first may be larger than last, and the two are
    // passed on in that order.
    void SetRange(int first, int last)
    {
        Combo(CConnectTabRs232cPanel::kStartIdId)->setCurrentIndex(first - 1);
        Combo(CConnectTabRs232cPanel::kEndIdId)->setCurrentIndex(last - 1);
        if (!EndCheck()->isChecked()) {
            EndCheck()->click();
        }
    }
    void Search() { panel->GetDlgItemAs<QPushButton>(CConnectTabRs232cPanel::kUpdateId)->click(); }
    QStringList Listed() const
    {
        QStringList lines;
        for (int i = 0; i < panel->ResultList()->count(); ++i) {
            lines << panel->ResultList()->item(i)->text();
        }
        return lines;
    }

    // Both recorders are declared before dialog and so outlive it: the message box callbacks hold
    // pointers to them.
    ScriptedMessageBoxes dialogBoxes;
    ScriptedMessageBoxes panelBoxes;
    CConnectSettingDialog dialog;
    CConnectTabRs232cPanel* panel = nullptr;
    // -1 means that no search has reported its start yet.
    int searchedFirst = -1;
    int searchedLast = -1;
    int searchedPort = -1;
};

// Puts a display into the wall on the test port without going through the dialog. The device is
// made for the current ModelType, so the call belongs after the dialog has set the type. The
// device manager takes ownership.
void HoldSerialDevice(int displayId)
{
    std::unique_ptr<CDisplayDevice> device = GetDisplayDeviceManager().CreateDevice(ModelType.load());
    device->OpenSerial(SerialPortSettings{kTestComPort, 500});
    device->SetDisplayId(displayId);
    GetDisplayDeviceManager().AppendDevice(std::move(device));
}

}  // namespace

TEST_F(SerialChainTest, IdListsFollowTheModelAndTheCautionOnlyShowsForTheSlowSeries)
{
    StartChain(4, {});
    GetUserSettings().tarselModelType = 2;
    GetUserSettings().startDisplayId = 20;
    Rs232cDialogUnderTest t;
    t.dialog.show();
    QComboBox* start = t.Combo(CConnectTabRs232cPanel::kStartIdId);
    QComboBox* end = t.Combo(CConnectTabRs232cPanel::kEndIdId);
    auto* caution = t.panel->GetDlgItemAs<QLabel>(CConnectTabRs232cPanel::kCautionId);
    EXPECT_EQ(start->count(), 25);
    EXPECT_EQ(end->count(), 25);
    EXPECT_EQ(start->currentText(), "20");

    // ID 20 exists in both lists, so the choice survives the change from 25 to 100 entries.
    t.ChooseModel(0, 4);  // type 10
    ASSERT_EQ(ModelType.load(), 10);
    EXPECT_EQ(start->count(), 100);
    EXPECT_EQ(start->currentText(), "20");
    // Index 59 is ID 60, which the 25 entries of type 2 do not have; the choice then falls back to
    // the last one, 25.
    start->setCurrentIndex(59);
    EXPECT_FALSE(caution->isVisible());

    t.ChooseModel(0, 1);  // type 2
    EXPECT_EQ(start->count(), 25);
    EXPECT_EQ(start->currentText(), "25");

    // Each tuple holds the combo item, the model type it stands for and whether the caution shows.
    // Type 4 comes last to prove that the caution goes away again after 33 and 34.
    for (const auto& [item, type, shown] : {std::tuple{6, 33, true}, {7, 34, true}, {3, 4, false}}) {
        t.ChooseModel(0, item);
        EXPECT_EQ(ModelType.load(), type);
        EXPECT_EQ(caution->isVisible(), shown) << type;
    }

    // The saved port is chosen again; the number is the item's, whatever its name says.
    EXPECT_EQ(t.panel->GetComPortNumber(), kTestComPort);
    auto* port = t.panel->GetDlgItemAs<CComboEx>(CConnectTabRs232cPanel::kComPortComboId);
    EXPECT_EQ(port->currentText(), ComPortName(kTestComPort));
    port->setItemText(port->currentIndex(), "Port 7 (USB 2.0)");
    EXPECT_EQ(t.panel->GetComPortNumber(), kTestComPort);
}

TEST_F(SerialChainTest, SavedPortThatIsGoneSelectsTheFirstPort)
{
    StartChain(4, {});
    GetUserSettings().comPortNum = 250;
    Rs232cDialogUnderTest t;
    t.dialog.show();
    auto* port = t.panel->GetDlgItemAs<CComboEx>(CConnectTabRs232cPanel::kComPortComboId);
    // An empty combo has index -1, so the check of index 0 needs at least one listed port.
    ASSERT_GT(port->count(), 0);
    EXPECT_EQ(port->currentIndex(), 0);
}

TEST_F(SerialChainTest, SearchListsTheChainSelectsAllAndLeavesOutHeldIds)
{
    StartChain(6, {1, 3, 4, 5});
    GetUserSettings().tarselModelType = 6;
    Rs232cDialogUnderTest t;
    t.dialog.resize(560, 520);
    t.dialog.show();
    ASSERT_EQ(t.dialog.SelectedConnectionTab(), CConnectSettingDialog::kTabRs232c);
    // ID 4 answers on the chain but is already held by a device, so the search must leave it out.
    HoldSerialDevice(4);
    // A translated name with digits of its own: the port searched is still the item's.
    auto* port = t.panel->GetDlgItemAs<CComboEx>(CConnectTabRs232cPanel::kComPortComboId);
    port->setItemText(port->currentIndex(), "Port 7 (USB 2.0)");
    t.SetRange(5, 1);
    EXPECT_FALSE(t.Ok()->isEnabled());
    t.Search();

    EXPECT_EQ(t.searchedFirst, 5);
    EXPECT_EQ(t.searchedLast, 1);
    EXPECT_EQ(t.searchedPort, kTestComPort);
    // The search runs downwards from 5 to 1: ID 4 is held and ID 2 is not on the chain, which
    // leaves 5, 3 and 1 in that order.
    EXPECT_EQ(t.Listed(), (QStringList{"Display ID = 5", "Display ID = 3", "Display ID = 1"}));
    EXPECT_EQ(t.panel->ResultList()->selectedItems().size(), 3);
    EXPECT_TRUE(t.Ok()->isEnabled());
    EXPECT_TRUE(t.panelBoxes.shown.empty());

    const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots";
    // save() does not create folders, so the path is made first; mkpath also succeeds when it
    // already exists.
    QDir().mkpath(folder);
    EXPECT_TRUE(t.dialog.grab().save(folder + "/rs232ctab_results.png"));

    t.panel->ResultList()->clearSelection();
    EXPECT_FALSE(t.Ok()->isEnabled());
    t.panel->ResultList()->item(1)->setSelected(true);
    EXPECT_TRUE(t.Ok()->isEnabled());
    // SetRange left the end box ticked, so this click switches to a single ID. The selected row
    // must keep OK enabled.
    t.EndCheck()->click();
    EXPECT_TRUE(t.Ok()->isEnabled());
}

TEST_F(SerialChainTest, SearchFindingOnlyAnotherModelSaysSo)
{
    StartChain(6, {2});
    // ID 2 does answer, but with a model name that does not fit type 6, so the message speaks of
    // the model instead of a missing display.
    Display().ReportModel("OV-55PS");
    GetUserSettings().tarselModelType = 6;
    Rs232cDialogUnderTest t;
    t.dialog.show();
    t.SetRange(1, 3);
    t.Search();
    EXPECT_TRUE(t.Listed().isEmpty());
    ASSERT_EQ(t.panelBoxes.shown.size(), 1u);
    EXPECT_EQ(t.panelBoxes.shown[0].text,
              TextByKey("Error.NotFound_SelectedDisplay") + "\n" + TextByKey("Error.Check_CurrentModel"));
    EXPECT_FALSE(t.Ok()->isEnabled());

    // Nobody at all in the range: the message lists what to check.
    t.SetRange(5, 6);
    t.Search();
    ASSERT_EQ(t.panelBoxes.shown.size(), 2u);
    EXPECT_EQ(t.panelBoxes.shown[1].text, Rs232cFailureMessage(StringKey("Error.NotFound_Display")));
}

TEST_F(SerialChainTest, SingleConnectEnablesTheIdFunctionThenIdentifiesByPrefix)
{
    StartChain(6, {3});
    Display().UpdateState([](SimDisplayState& s) { s.values["QSU:LDN"] = "Left top"; });
    // The display answers the power query only at the tenth attempt.
    int powerQueries = 0;
    Display().SetTextHandler("QPW", [&powerQueries](SimDisplayState&, const SimTextRequest&) {
        SimTextResult result;
        // Queries 1 to 9 get an error and the tenth gets the value 1, which lets the connect go on
        // at its last attempt.
        if (++powerQueries < 10) {
            result.error = "ERR1";
        } else {
            result.query = true;
            result.value = "1";
        }
        return result;
    });
    GetUserSettings().tarselModelType = 6;
    Rs232cDialogUnderTest t;
    t.dialog.show();
    t.SetSingle(3);
    t.Ok()->click();

    EXPECT_EQ(t.dialog.result(), IDOK);
    EXPECT_TRUE(t.dialogBoxes.shown.empty());
    ASSERT_EQ(GetDisplayDeviceManager().GetDeviceCount(), 1);
    CDisplayDevice* device = GetDisplayDeviceManager().GetDevices()[0];
    EXPECT_EQ(device->GetDisplayId(), 3);
    EXPECT_EQ(device->GetDisplayName(), "Left top");
    EXPECT_EQ(ConnectionMode.load(), kConnectionModeRs232c);
    const auto frames = Frames();
    ASSERT_FALSE(frames.empty());
    // The first frame carries no display ID; the queries counted below are addressed to ID 3.
    EXPECT_EQ(frames[0], TextFrame("SID:SID1"));
    EXPECT_EQ(Count(IdFrame(3, "QPW")), 10u);
    EXPECT_GE(Count(IdFrame(3, "QMN")), 1u);
    EXPECT_GE(Count(IdFrame(3, "QRV")), 1u);
    EXPECT_EQ(Count(IdFrame(3, "QSU:LDN")), 1u);
    // Ten attempts have nine pauses between them, each of at least 300 ms, so at least 2700 ms
    // pass on the fake clock.
    EXPECT_GE(m_clock.TotalSlept(), 9u * 300u);
}

// ID 100, the top of the range, is connected like any other.
TEST_F(SerialChainTest, TheTopIdOfTheRangeIsConnected)
{
    StartChain(6, {100});
    GetUserSettings().tarselModelType = 6;
    Rs232cDialogUnderTest t;
    t.dialog.show();
    t.SetSingle(100);
    t.Ok()->click();

    EXPECT_EQ(t.dialog.result(), IDOK);
    ASSERT_EQ(GetDisplayDeviceManager().GetDeviceCount(), 1);
    EXPECT_EQ(GetDisplayDeviceManager().GetDevices()[0]->GetDisplayId(), 100);
    EXPECT_GE(Count(IdFrame(100, "QMN")), 1u);
}

TEST_F(SerialChainTest, AnotherModelFailsAfterTenAttemptsAndTheRangeReportNamesTheId)
{
    StartChain(6, {7});
    GetUserSettings().tarselModelType = 6;
    Rs232cDialogUnderTest t;
    t.dialog.show();
    // A range of one ID still counts as a range, so the failure report adds the line with the ID.
    t.SetRange(7, 7);
    t.Search();
    ASSERT_EQ(t.Listed(), QStringList{"Display ID = 7"});
    // Between search and connect the display turns out to be another model.
    Display().ReportModel("OV-55PS");
    // Drops the frames of the search, so that the counts below cover the connect alone; the slept
    // time is taken here for the same reason.
    m_chain->ClearReceived();
    const uint64_t slept = m_clock.TotalSlept();
    t.Ok()->click();

    EXPECT_TRUE(t.dialog.isVisible());
    EXPECT_EQ(GetDisplayDeviceManager().GetDeviceCount(), 0);
    ASSERT_EQ(t.dialogBoxes.shown.size(), 1u);
    EXPECT_EQ(t.dialogBoxes.shown[0].text, TextByKey("Error.FailConnect_Display") + "\nDisplay ID 7");
    // The wrong model name is asked for ten times and then given up, while the frame without an ID
    // is sent once for the whole connect.
    EXPECT_EQ(Count(IdFrame(7, "QMN")), 10u);
    EXPECT_EQ(Count(TextFrame("SID:SID1")), 1u);
    EXPECT_GE(m_clock.TotalSlept() - slept, 9u * 300u);
}

TEST_F(SerialChainTest, AnIdAlreadyInTheWallSendsNothing)
{
    StartChain(6, {3});
    GetUserSettings().tarselModelType = 6;
    Rs232cDialogUnderTest t;
    t.dialog.show();
    // The device is added after the dialog is built and before OK, so the connect finds ID 3
    // taken. The empty frame list at the end also shows that opening the device sends nothing.
    HoldSerialDevice(3);
    t.SetSingle(3);
    t.Ok()->click();
    EXPECT_TRUE(t.dialog.isVisible());
    ASSERT_EQ(t.dialogBoxes.shown.size(), 1u);
    EXPECT_EQ(t.dialogBoxes.shown[0].text, TextByKey("Error.FailAlreadyAddedDisplay"));
    EXPECT_TRUE(Frames().empty());
}

TEST_F(SerialChainTest, EachConnectStartsFromTheSelectionAndTheJVariantIsDecidedOnce)
{
    StartChain(6, {1, 2});
    // A lower-case letter counts like the capital J in the next test: both turn type 6 into 7.
    Display(0).SetVariantLetter("j");
    GetUserSettings().tarselModelType = 6;
    Rs232cDialogUnderTest t;
    t.dialog.show();
    t.SetRange(1, 2);
    t.Search();
    ASSERT_EQ(t.Listed().size(), 2);
    t.Ok()->click();
    EXPECT_EQ(t.dialog.result(), IDOK);
    // ID 1 turns the type from 6 to 7 for the rest of this connect. ID 2 has no J and fails as
    // type 7, so one device is added and one ID is reported. One added display is enough for the
    // dialog to close with IDOK.
    EXPECT_EQ(ModelType.load(), 7);
    ASSERT_EQ(GetDisplayDeviceManager().GetDeviceCount(), 1);
    EXPECT_EQ(GetDisplayDeviceManager().GetDevices()[0]->GetModelType(), 7);
    ASSERT_EQ(t.dialogBoxes.shown.size(), 1u);
    EXPECT_EQ(t.dialogBoxes.shown[0].text, TextByKey("Error.FailConnect_Display") + "\nDisplay ID 2");
}

TEST_F(SerialChainTest, AFailedJVariantConnectLeavesNoVariantForTheNextConnect)
{
    StartChain(6, {1, 2});
    Display(0).SetVariantLetter("J");
    // The J display cannot report its name, so the first connect adds nothing.
    Display(0).SetTextHandler("QSU", [](SimDisplayState&, const SimTextRequest&) {
        SimTextResult result;
        result.error = "ERR1";
        return result;
    });
    GetUserSettings().tarselModelType = 6;
    Rs232cDialogUnderTest t;
    t.dialog.show();
    t.SetSingle(1);
    t.Ok()->click();
    ASSERT_TRUE(t.dialog.isVisible());
    // The panel still holds type 7 after the failed connect. The next one must start again from
    // the selected type 6, or ID 2, which has no J, would be refused.
    EXPECT_EQ(t.panel->TabModelType(), 7);

    t.SetSingle(2);
    t.Ok()->click();
    EXPECT_EQ(t.dialog.result(), IDOK);
    EXPECT_EQ(ModelType.load(), 6);
    ASSERT_EQ(GetDisplayDeviceManager().GetDeviceCount(), 1);
    EXPECT_EQ(GetDisplayDeviceManager().GetDevices()[0]->GetModelType(), 6);
}

TEST_F(SerialChainTest, ACancelledSearchSaysNothing)
{
    StartChain(6, {});
    GetUserSettings().tarselModelType = 6;
    Rs232cDialogUnderTest t;
    t.dialog.show();
    t.SetRange(1, 4);
    // The user cancels as soon as the search has begun.
    t.panel->onSearchStarted = [&t](const DisplaySearchJob&) { CConnectTabRs232cPanel::CancelSearch(t.panel); };
    t.Search();
    EXPECT_TRUE(t.panel->WasSearchCancelled());
    EXPECT_TRUE(t.Listed().isEmpty());
    // The chain is empty, so a search that ran to its end would have shown the not-found message.
    EXPECT_TRUE(t.panelBoxes.shown.empty());
    EXPECT_FALSE(t.Ok()->isEnabled());
}

// A chain of displays as they come, with nothing told to them: each model type's search finds
// them and OK connects them, first and second generation alike.
TEST_F(SerialChainTest, AWallOfEachGenerationConnectsAsItComes)
{
    for (int type : {1, 4}) {
        SCOPED_TRACE("model type " + std::to_string(type));
        StartChain(type, {1, 2});
        GetUserSettings().tarselModelType = type;
        Rs232cDialogUnderTest t;
        t.dialog.show();
        ASSERT_EQ(t.dialog.GetSelectedModelType(), type);
        t.SetRange(1, 2);
        t.Search();
        ASSERT_EQ(t.Listed().size(), 2);
        t.Ok()->click();
        EXPECT_EQ(t.dialog.result(), IDOK);
        EXPECT_TRUE(t.dialogBoxes.shown.empty());
        EXPECT_EQ(GetDisplayDeviceManager().GetDeviceCount(), 2);
        // The fixture lasts for both passes, so the wall and the chain are cleared by hand.
        // Devices left from type 1 would hold IDs 1 and 2, and the search for type 4 would leave
        // them out. They are closed before the chain behind their port stops.
        for (CDisplayDevice* device : GetDisplayDeviceManager().GetDevices()) {
            device->Close();
        }
        GetDisplayDeviceManager().DeleteAllDevices();
        m_chain->Stop();
        m_chain.reset();
        m_displays.clear();
    }
}
