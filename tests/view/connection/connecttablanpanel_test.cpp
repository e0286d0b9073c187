// The LAN tab as the user drives it: its entries and enabling rules, and the search against
// simulated displays and probe stand-ins on loopback.

#include "app/stringtable.h"
#include "tests/view/common/userinput.h"
#include "tests/view/connection/lantabtestsupport.h"
#include "view/common/editex.h"
#include "view/common/waitdialog.h"
#include "view/connection/connectmodeltable.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

QString Sorted(QStringList lines)
{
    lines.sort();
    return lines.join(',');
}

bool AllSelected(const CConnectTabLanPanel& panel)
{
    const int count = panel.ResultList()->count();
    return count > 0 && panel.ResultList()->selectedItems().size() == count;
}

// Presses the wait dialog's Cancel once it is the active modal window and ready() holds: the
// search runs on worker threads, so a fixed delay would race them on a busy machine. Looks every
// 10 ms for as long as it lives.
class CancelWaitDialogWhen {
public:
    explicit CancelWaitDialogWhen(std::function<bool()> ready) : m_ready(std::move(ready))
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* wait = qobject_cast<CWaitDialog*>(QApplication::activeModalWidget());
            if (wait == nullptr || !m_ready()) {
                return;
            }
            m_poll.stop();
            cancelledAt.start();
            wait->GetDlgItemAs<QPushButton>(IDCANCEL)->click();
        });
        m_poll.start(10);
    }

    QElapsedTimer cancelledAt;

private:
    std::function<bool()> m_ready;
    QTimer m_poll;
};

// Search pressed as a user presses it: the user is told the address is not valid, and nothing is
// searched.
void PressSearchAndExpectAnInvalidAddress(LanDialogUnderTest& t)
{
    SearchRefusalWatch watch;
    ASSERT_TRUE(quilvane::test::UserClick(t.lan->GetDlgItemAs<QPushButton>(CConnectTabLanPanel::kUpdateId)));
    EXPECT_FALSE(watch.searched);
    ASSERT_EQ(t.panelBoxes.shown.size(), 1u);
    EXPECT_EQ(t.panelBoxes.shown[0].text, "Error.LanSearchAddressInvalid");
    EXPECT_TRUE(t.Listed().isEmpty());
}

}  // namespace

TEST_F(LanTabTest, StartsFromTheAdapterNetworkAndKeepsOkAndAutoPowerOnToTheirRules)
{
    GetUserSettings().checkedEndIpAddress = 1;
    GetUserSettings().portNum = 70000;  // shown clamped, kept as stored
    LanDialogUnderTest t;
    t.dialog.show();
    EXPECT_EQ(t.lan->GetStartIpText(), "127.0.84.1");
    EXPECT_EQ(t.Edit(CConnectTabLanPanel::kEndAddressId)->text(), "127.0.84.255");
    EXPECT_EQ(t.lan->GetPortText(), "65535");
    EXPECT_EQ(t.lan->KeptPort(), 70000);
    EXPECT_EQ(t.Edit(CConnectTabLanPanel::kUserNameId)->maxLength(), 16);
    EXPECT_EQ(t.Edit(CConnectTabLanPanel::kPasswordId)->echoMode(), QLineEdit::Password);

    auto* autoPowerOn = t.lan->GetDlgItemAs<QCheckBox>(CConnectTabLanPanel::kAutoPowerOnId);
    auto* endCheck = t.lan->GetDlgItemAs<QCheckBox>(CConnectTabLanPanel::kEndCheckId);
    ASSERT_TRUE(endCheck->isChecked());
    EXPECT_FALSE(t.Ok()->isEnabled());  // range mode, nothing listed
    EXPECT_FALSE(autoPowerOn->isEnabled());  // no user name yet
    QTest::keyClicks(t.Edit(CConnectTabLanPanel::kUserNameId), "admin");
    EXPECT_TRUE(autoPowerOn->isEnabled());
    t.Edit(CConnectTabLanPanel::kUserNameId)->clear();
    EXPECT_FALSE(autoPowerOn->isEnabled());
    QTest::keyClicks(t.Edit(CConnectTabLanPanel::kUserNameId), "admin");

    endCheck->click();  // single address: OK at once, the range controls off
    EXPECT_TRUE(t.Ok()->isEnabled());
    EXPECT_FALSE(autoPowerOn->isEnabled());
    EXPECT_FALSE(t.lan->GetDlgItemAs<QPushButton>(CConnectTabLanPanel::kUpdateId)->isEnabled());
    EXPECT_FALSE(t.Edit(CConnectTabLanPanel::kEndAddressId)->isEnabled());
    endCheck->click();
    EXPECT_FALSE(t.Ok()->isEnabled());
}

TEST_F(LanTabTest, PortSurvivesATripThroughFirstGenerationTypesAndIsWhatTheySave)
{
    GetUserSettings().tarselModelType = 6;
    LanDialogUnderTest t;
    t.dialog.show();
    CEditEx* port = t.lan->GetDlgItemAs<CEditEx>(CConnectTabLanPanel::kPortId);
    port->setText("5000");

    t.ChooseModel(0, 6);  // type 33
    EXPECT_EQ(port->text(), "1024");
    EXPECT_FALSE(port->isEnabled());
    EXPECT_FALSE(t.Edit(CConnectTabLanPanel::kUserNameId)->isEnabled());
    EXPECT_FALSE(t.Edit(CConnectTabLanPanel::kPasswordId)->isEnabled());
    t.ChooseModel(0, 7);  // type 34
    EXPECT_EQ(port->text(), "1024");
    t.lan->SaveSettings(34);
    EXPECT_EQ(GetUserSettings().portNum, 5000);

    t.ChooseModel(1, 1);  // type 6
    EXPECT_EQ(port->text(), "5000");
    EXPECT_TRUE(port->isEnabled());
    EXPECT_TRUE(t.Edit(CConnectTabLanPanel::kUserNameId)->isEnabled());
    port->setText("6000");
    t.lan->SaveSettings(6);
    EXPECT_EQ(GetUserSettings().portNum, 6000);
}

TEST_F(LanTabTest, SearchListsWhatAnswersSelectedAndDropsHeldAddresses)
{
    GetUserSettings().tarselModelType = 6;
    std::vector<std::unique_ptr<SimAddress>> sims;
    for (const char* address : {"127.0.84.1", "127.0.84.2", "127.0.84.3", "127.0.84.4", "127.0.84.7"}) {
        sims.push_back(std::make_unique<SimAddress>(address, std::vector{DisplayConfig(6)}));
    }
    LanDialogUnderTest t;
    t.dialog.resize(560, 520);
    t.dialog.show();
    HoldDevice("127.0.84.3");
    t.SetRange("127.0.84.1", "127.0.84.8");
    t.SetLogin("admin", "");
    t.Search();

    EXPECT_EQ(Sorted(t.Listed()), "127.0.84.1,127.0.84.2,127.0.84.4,127.0.84.7");
    EXPECT_TRUE(AllSelected(*t.lan));
    EXPECT_TRUE(t.Ok()->isEnabled());
    EXPECT_TRUE(t.panelBoxes.shown.empty());
    EXPECT_TRUE(t.needPassword.empty());
    for (const DisplaySearchResult& entry : t.lan->ResultEntries()) {
        EXPECT_EQ(entry.state, kSearchDisplayFound);
        EXPECT_EQ(entry.secondGeneration, 1);
    }

    // A screenshot of the tab with its results, for a look by eye.
    const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(t.dialog.grab().save(folder + "/lantab_results.png"));

    t.lan->ResultList()->item(0)->setSelected(false);
    EXPECT_TRUE(t.Ok()->isEnabled());
    t.lan->ResultList()->clearSelection();
    EXPECT_FALSE(t.Ok()->isEnabled());
    t.lan->ResultList()->item(1)->setSelected(true);
    EXPECT_TRUE(t.Ok()->isEnabled());

    // A model change empties the list.
    t.ChooseModel(1, 0);
    EXPECT_EQ(t.lan->ResultList()->count(), 0);
    EXPECT_FALSE(t.Ok()->isEnabled());
}

TEST_F(LanTabTest, NothingFoundTellsWhatToCheckButAPasswordNotSetDisplayGetsTheNoticeInstead)
{
    GetUserSettings().tarselModelType = 6;
    SimAddress needsPassword("127.0.84.12", {DisplayConfig(6)});
    needsPassword.Display().SetProbeAnswer(SimProbeAnswer::StatusB, '2');
    LanDialogUnderTest t;
    t.dialog.show();

    t.SetRange("127.0.84.11", "127.0.84.13");
    t.Search();
    EXPECT_TRUE(t.Listed().isEmpty());
    EXPECT_TRUE(t.panelBoxes.shown.empty());
    ASSERT_EQ(t.needPassword.size(), 1u);
    EXPECT_EQ(t.needPassword[0], QStringList({"127.0.84.12"}));

    t.SetRange("127.0.84.14", "127.0.84.15");
    t.Search();
    EXPECT_EQ(t.needPassword.size(), 1u);
    ASSERT_EQ(t.panelBoxes.shown.size(), 1u);
    EXPECT_EQ(t.panelBoxes.shown[0].caption, "Word.ApplicationName");
    std::string expected = TextByKey("Error.NotFound_Display");
    for (const char* key : {"Error.Check_CurrentModel", "Error.Check_ConnectSetting", "Error.Check_ConnectCable",
                            "Error.Check_PowerState", "Error.Check_ComunicationProtcol",
                            "Error.Check_NetworkPassword"}) {
        expected += '\n';
        expected += TextByKey(key);
    }
    EXPECT_EQ(t.panelBoxes.shown[0].text, expected);
    EXPECT_FALSE(t.Ok()->isEnabled());
}

TEST_F(LanTabTest, CancelKeepsWhatWasFoundSelectedWithoutAMessage)
{
    GetUserSettings().tarselModelType = 6;
    // The rest of the range takes a whole probe time-out per address: eight addresses for each of
    // the four search threads, the first one answering.
    ProbeResponders silent(HostAddress("127.0.84.102"), 31, false);
    ASSERT_TRUE(silent.Ready());
    SimAddress found("127.0.84.101", {DisplayConfig(6)}, silent.Port());
    LanDialogUnderTest t;
    t.lan->probePort = silent.Port();
    t.dialog.show();
    t.SetRange("127.0.84.101", "127.0.84.132");

    // Cancelled once the answering display is listed, while the silent ones are still probed.
    CancelWaitDialogWhen cancel([&t] { return !t.Listed().isEmpty(); });
    t.Search();
    ASSERT_TRUE(cancel.cancelledAt.isValid());
    // Each thread ends with the probe it was in: a search that went on would probe all 31 silent
    // addresses (counted, not timed: a busy machine may list the display late and let each thread
    // start a few probes more before the cancel).
    EXPECT_LT(silent.Order().size(), 16u) << ::testing::PrintToString(silent.Order());
    EXPECT_TRUE(t.lan->WasSearchCancelled());
    EXPECT_EQ(t.Listed(), QStringList({"127.0.84.101"}));
    EXPECT_TRUE(AllSelected(*t.lan));
    EXPECT_TRUE(t.Ok()->isEnabled());
    EXPECT_TRUE(t.panelBoxes.shown.empty());
}

TEST_F(LanTabTest, ARangeOfThreeHundredAddressesIsProbedOnceEach)
{
    GetUserSettings().tarselModelType = 6;
    const uint32_t first = HostAddress("127.0.85.0");
    ProbeResponders responders(first, 300, true);
    ASSERT_TRUE(responders.Ready());
    LanDialogUnderTest t;
    t.lan->probePort = responders.Port();
    t.dialog.show();
    t.SetRange("127.0.85.0", "127.0.86.43");
    t.Search();

    const std::map<std::string, int> counts = responders.Counts();
    EXPECT_EQ(counts.size(), 300u);
    EXPECT_TRUE(std::all_of(counts.begin(), counts.end(), [](const auto& entry) { return entry.second == 1; }));
    EXPECT_TRUE(t.Listed().isEmpty());
    EXPECT_EQ(t.panelBoxes.shown.size(), 1u);  // nothing found
}

TEST_F(LanTabTest, CancelStopsAllFourSearchThreadsWithinOneProbeTimeOut)
{
    GetUserSettings().tarselModelType = 6;
    ProbeResponders silent(HostAddress("127.0.85.0"), 300, false);
    ASSERT_TRUE(silent.Ready());
    LanDialogUnderTest t;
    t.lan->probePort = silent.Port();
    t.dialog.show();
    t.SetRange("127.0.85.0", "127.0.86.43");

    // Cancelled once four probes are out, well inside the one-second probe time-out.
    std::vector<std::string> probedBeforeCancel;
    CancelWaitDialogWhen cancel([&] {
        probedBeforeCancel = silent.Order();
        return probedBeforeCancel.size() >= 4;
    });
    t.Search();
    ASSERT_TRUE(cancel.cancelledAt.isValid());
    const qint64 stoppedAfter = cancel.cancelledAt.elapsed();

    // Four threads, each waiting on the first address of its quarter of the range.
    std::sort(probedBeforeCancel.begin(), probedBeforeCancel.end());
    EXPECT_EQ(probedBeforeCancel,
              (std::vector<std::string>{"127.0.85.0", "127.0.85.150", "127.0.85.225", "127.0.85.75"}));
    // No thread started another probe after the cancel, and each probe ends by its one-second
    // time-out. The time only catches a cancel that waits for something else: a search that went
    // on would take 75 probe time-outs; a busy machine adds far less than the margin here.
    EXPECT_EQ(silent.Order().size(), 4u);
    EXPECT_LT(stoppedAfter, 5000);
    EXPECT_TRUE(t.lan->WasSearchCancelled());
    EXPECT_TRUE(t.panelBoxes.shown.empty());
}

TEST_F(LanTabTest, AnAddressPartBeyond255SearchesNothing)
{
    GetUserSettings().tarselModelType = 6;
    LanDialogUnderTest t;
    t.dialog.show();
    t.SetRange("127.0.84.97", "127.0.84.300");
    // A search that runs on is stopped here and shows as cancelled. The timer belongs to the
    // dialog: one left running after the test would cancel a later test's search.
    QTimer::singleShot(5000, &t.dialog, [] {
        if (auto* wait = qobject_cast<CWaitDialog*>(QApplication::activeModalWidget())) {
            wait->GetDlgItemAs<QPushButton>(IDCANCEL)->click();
        }
    });
    t.Search();
    EXPECT_FALSE(t.lan->WasSearchCancelled());
    EXPECT_TRUE(t.Listed().isEmpty());
    ASSERT_EQ(t.panelBoxes.shown.size(), 1u);
    EXPECT_EQ(t.panelBoxes.shown[0].text, "Error.LanSearchAddressInvalid");
}

// Ends that name no address, typed as a user types them (the edits take digits and dots only):
// the user is told the address is not valid, and nothing is searched.
TEST_F(LanTabTest, AnEndThatNamesNoAddressIsToldAsSuchAndNotSearched)
{
    using quilvane::test::UserClick;
    using quilvane::test::UserType;
    GetUserSettings().tarselModelType = 6;
    GetUserSettings().checkedEndIpAddress = 1;
    struct Case {
        const char* start;
        const char* end;
    } const cases[] = {
        {"127.0.84", "127.0.84.9"},      // a part missing
        {"127..84.1", "127.0.84.9"},     // an empty part
        {"127.0.84.1", "127.0.84."},     // the last part empty
        {"127.0.84.1", ""},              // no end at all
        {"127.0.84.1", "127.0.84.256"},  // a part beyond 255
        {"127.0.84.1", "0.0.0.1"},       // no display's address
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " to " + c.end);
        LanDialogUnderTest t;
        t.dialog.show();
        ASSERT_TRUE(t.lan->GetDlgItemAs<QCheckBox>(CConnectTabLanPanel::kEndCheckId)->isChecked());
        ASSERT_TRUE(UserType(t.Edit(CConnectTabLanPanel::kStartAddressId), c.start));
        ASSERT_TRUE(UserType(t.Edit(CConnectTabLanPanel::kEndAddressId), c.end));
        ASSERT_EQ(t.Edit(CConnectTabLanPanel::kStartAddressId)->text(), c.start);
        ASSERT_EQ(t.Edit(CConnectTabLanPanel::kEndAddressId)->text(), c.end);
        PressSearchAndExpectAnInvalidAddress(t);
    }
}

// Malformed addresses typed by keys, as the start of a range (Search) and as a single address
// (OK): each is told as malformed, and no display is probed or contacted (block 127.0.117.x is this
// test's own). The edit takes digits and full stops only, no fifth part and no fourth digit, so
// some keys are dropped as typed. An address in 0.0.0.0/8 is no display's and is told the same.
TEST_F(LanTabTest, AMalformedAddressTypedByKeysIsToldAsSuchAndNothingIsContacted)
{
    using quilvane::test::UserClick;
    using quilvane::test::UserType;
    GetUserSettings().tarselModelType = 6;
    SimAddress sim("127.0.117.51", {DisplayConfig(6)});
    ProbeResponders probes({HostAddress("127.0.117.51"), HostAddress("127.0.117.84")}, true);
    ASSERT_TRUE(probes.Ready());
    struct Case {
        const char* typed;
        const char* shown;
    } const cases[] = {
        {"127..117.51", "127..117.51"},    // an empty part
        {"127.0.117.", "127.0.117."},      // a trailing full stop
        {"127..0.117.51", "127..0.117"},   // an empty part, the rest cut by the edit
        {"127.0.117.51.9", "127.0.117.519"}, // the fifth part joins the fourth: beyond 255
        {"0x0a.0.0.1", "00.0.0.1"},        // the letters dropped: 0.0.0.1, no display's address
    };
    for (const Case& c : cases) {
        for (const bool range : {true, false}) {
            SCOPED_TRACE(std::string(c.typed) + (range ? " as a range's start" : " as a single address"));
            LanDialogUnderTest t;
            t.lan->probePort = probes.Port();
            t.dialog.show();
            auto* endCheck = t.lan->GetDlgItemAs<QCheckBox>(CConnectTabLanPanel::kEndCheckId);
            if (endCheck->isChecked() != range) {
                ASSERT_TRUE(UserClick(endCheck));
            }
            ASSERT_TRUE(UserType(t.Edit(CConnectTabLanPanel::kStartAddressId), c.typed));
            ASSERT_EQ(t.Edit(CConnectTabLanPanel::kStartAddressId)->text(), c.shown);
            if (range) {
                PressSearchAndExpectAnInvalidAddress(t);
            } else {
                ASSERT_TRUE(UserClick(t.Ok()));
                EXPECT_TRUE(t.dialog.isVisible());
                ASSERT_EQ(t.dialogBoxes.shown.size(), 1u);
                EXPECT_EQ(t.dialogBoxes.shown[0].text, TextByKey("Error.LanAddressInvalid"));
            }
        }
    }
    EXPECT_TRUE(probes.Order().empty());
    EXPECT_EQ(sim.endpoint.ConnectionCount(), 0);
    EXPECT_EQ(GetDisplayDeviceManager().GetDeviceCount(), 0);
}

// A whole /16 network, 65,536 addresses, is the largest range searched: the search starts, its
// four threads each begin their quarter of the network, and Cancel ends it (probing every address
// would take hours).
TEST_F(LanTabTest, AWholeSixteenBitNetworkIsSearched)
{
    using quilvane::test::UserClick;
    using quilvane::test::UserType;
    GetUserSettings().tarselModelType = 6;
    GetUserSettings().checkedEndIpAddress = 1;
    const uint32_t network = HostAddress("127.1.0.0");
    ProbeResponders quarters({network, network + 0x4000, network + 0x8000, network + 0xC000}, false);
    ASSERT_TRUE(quarters.Ready());
    LanDialogUnderTest t;
    t.lan->probePort = quarters.Port();
    t.dialog.show();
    ASSERT_TRUE(UserType(t.Edit(CConnectTabLanPanel::kStartAddressId), "127.1.0.0"));
    ASSERT_TRUE(UserType(t.Edit(CConnectTabLanPanel::kEndAddressId), "127.1.255.255"));

    CancelWaitDialogWhen cancel([&] { return quarters.Order().size() >= 4; });
    ASSERT_TRUE(UserClick(t.lan->GetDlgItemAs<QPushButton>(CConnectTabLanPanel::kUpdateId)));
    ASSERT_TRUE(cancel.cancelledAt.isValid());
    std::vector<std::string> probed = quarters.Order();
    std::sort(probed.begin(), probed.end());
    EXPECT_EQ(probed, (std::vector<std::string>{"127.1.0.0", "127.1.128.0", "127.1.192.0", "127.1.64.0"}));
    EXPECT_TRUE(t.lan->WasSearchCancelled());
    EXPECT_TRUE(t.panelBoxes.shown.empty());
}
