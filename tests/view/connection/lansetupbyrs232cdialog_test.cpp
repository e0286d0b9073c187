// LAN setup over RS-232C against the simulated daisy chain: the exact frame, the applied list and
// auto-increment, refused values, the messages after a refusal, and the saved last values.

#include "tests/view/common/userinput.h"
#include "tests/view/connection/rs232ctestsupport.h"
#include "view/common/editex.h"
#include "view/connection/displayidautosetuptabrs232panel.h"
#include "view/connection/lansetupbyrs232cdialog.h"
#include "view/mainwindow/messageedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Opens the setup dialog on the simulated serial port with scripted message boxes. The model and
// port are set before it is shown.
struct LanSetupUnderTest {
    LanSetupUnderTest() : dialog(nullptr)
    {
        dialog.modelType = 6;
        dialog.ComPortPanel().SetComPortNumber(kTestComPort);
        dialog.messageBox = boxes.Box();
        dialog.resize(760, 420);
        dialog.show();
    }
    QLineEdit* Edit(int id) const { return dialog.GetDlgItemAs<QLineEdit>(id); }
    // Sets the fields with setText, which sends no key events, so text that the edits would filter
    // out while typing can still be put in. DHCP is chosen by the item's data value, not by its
    // position.
    void Fill(const char* id, const char* address, const char* mask, const char* gateway, int dhcpOn)
    {
        Edit(CLANSetupByRS232CDialog::kDisplayIdId)->setText(id);
        Edit(CLANSetupByRS232CDialog::kAddressId)->setText(address);
        Edit(CLANSetupByRS232CDialog::kMaskId)->setText(mask);
        Edit(CLANSetupByRS232CDialog::kGatewayId)->setText(gateway);
        dialog.SelectComboItemByData(dialog.GetDlgItemAs<QComboBox>(CLANSetupByRS232CDialog::kDhcpId), dhcpOn, false);
    }
    void Apply() { dialog.GetDlgItemAs<QPushButton>(CLANSetupByRS232CDialog::kApplyId)->click(); }
    QString Listed() const { return dialog.ApplyList()->toPlainText(); }

    CLANSetupByRS232CDialog dialog;
    ScriptedMessageBoxes boxes;
};

// Plays a display that takes network settings only when its power state is 2. The rfind call with
// position 0 is a prefix test, so a parameter that does not begin with NET is refused with ERR1 as
// well.
SimTextHandler AcceptNetworkSettings()
{
    return [](SimDisplayState& s, const SimTextRequest& r) {
        SimTextResult result;
        if (r.parameter.rfind("NET", 0) != 0 || s.power != 2) {
            result.error = "ERR1";
        }
        return result;
    };
}

}  // namespace

// Follows two successful applies and one without auto-increment, checking the bytes sent, the list
// of applied settings and the values left in the fields.
TEST_F(SerialChainTest, ApplyPutsTheExactFrameOnTheLineAndAutoIncrementSteps)
{
    StartChain(6, {5, 100});
    ModelType.store(6);
    for (auto& display : m_displays) {
        display->SetTextHandler("SSU", AcceptNetworkSettings());
    }
    LanSetupUnderTest t;
    // findChild returns the first check box it finds in the dialog, so the test relies on that
    // being the auto-increment box.
    t.dialog.findChild<QCheckBox*>()->setChecked(true);
    t.Fill("5", "192.168.0.10", "255.255.255.0", "192.168.0.1", 0);
    t.Apply();

    // The literal is split after \x02 because A and D are hex digits and would otherwise be read
    // as part of the escape. After NET come address, mask and gateway with three digits per octet,
    // 36 in all, then one DHCP digit. With the 17 characters before NET, the 3 of NET itself and
    // the two control bytes this makes 59.
    const std::string expected = "\x02" "AD94;RAD:005;SSU:NET1921680000102552552550001921680000010\x03";
    ASSERT_EQ(expected.size(), 59u);
    EXPECT_EQ(Frames(), std::vector<std::string>{expected});
    EXPECT_TRUE(t.boxes.shown.empty());
    EXPECT_EQ(t.Listed(), "ID:005   IP:192.168.000.010\n");
    // Auto-increment moves both fields on for the next display: ID 5 becomes 6 and .10 becomes
    // .11.
    EXPECT_EQ(t.Edit(CLANSetupByRS232CDialog::kDisplayIdId)->text(), "6");
    EXPECT_EQ(t.Edit(CLANSetupByRS232CDialog::kAddressId)->text(), "192.168.0.11");

    // Drops the first frame, so the next comparison sees just what the second apply sends.
    m_chain->ClearReceived();
    t.Fill("100", "192.168.0.254", "255.255.255.0", "192.168.0.1", 1);
    t.Apply();
    EXPECT_EQ(Frames(), std::vector<std::string>{IdFrame(100, "SSU:NET1921680002542552552550001921680000011")});
    // With DHCP on, the list shows that instead of the address, although the frame still carries
    // the address and ends in 1.
    EXPECT_EQ(t.Listed(), "ID:005   IP:192.168.000.010\nID:100   DHCP:ON\n");
    // Both fields wrap at their upper end: ID 100 goes back to 1, and host 254 goes to 2, while .1
    // is the gateway here.
    EXPECT_EQ(t.Edit(CLANSetupByRS232CDialog::kDisplayIdId)->text(), "1");
    EXPECT_EQ(t.Edit(CLANSetupByRS232CDialog::kAddressId)->text(), "192.168.0.2");

    const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots";
    // mkpath creates missing parent folders and also succeeds when the folder already exists, so
    // repeated runs work.
    QDir().mkpath(folder);
    EXPECT_TRUE(t.dialog.grab().save(folder + "/lansetup_after_two_applies.png"));

    // Without auto-increment the fields stay as they are.
    t.dialog.findChild<QCheckBox*>()->setChecked(false);
    t.Fill("5", "192.168.0.20", "255.255.255.0", "192.168.0.1", 0);
    t.Apply();
    EXPECT_EQ(t.Edit(CLANSetupByRS232CDialog::kDisplayIdId)->text(), "5");
    EXPECT_EQ(t.Edit(CLANSetupByRS232CDialog::kAddressId)->text(), "192.168.0.20");
}

TEST_F(SerialChainTest, RefusedValuesSendNothing)
{
    StartChain(6, {1});
    ModelType.store(6);
    LanSetupUnderTest t;
    struct Case {
        const char* id;
        const char* address;
        const char* mask;
        const char* message;
    };
    // Each case spoils one value and leaves the others valid: ID 0, an octet of 256 in the
    // address, the same in the mask, and an empty octet.
    const Case cases[] = {
        {"0", "192.168.0.10", "255.255.255.0", "LANSetupByRS232C.InvalidDisplayID"},
        {"5", "192.168.0.256", "255.255.255.0", "LANSetupByRS232C.InvalidAddress"},
        {"5", "192.168.0.10", "255.255.256.0", "LANSetupByRS232C.InvalidAddress"},
        {"5", "192.168..10", "255.255.255.0", "LANSetupByRS232C.InvalidAddress"},
    };
    for (const Case& c : cases) {
        t.boxes.shown.clear();
        t.Fill(c.id, c.address, c.mask, "192.168.0.1", 0);
        t.Apply();
        ASSERT_EQ(t.boxes.shown.size(), 1u) << c.id << " " << c.address;
        EXPECT_EQ(t.boxes.shown[0].text, c.message);
    }
    // The received frames are not cleared inside the loop, so this one check covers the four cases
    // together.
    EXPECT_TRUE(Frames().empty());
    EXPECT_TRUE(t.Listed().isEmpty());

    // A port that cannot be prepared is reported too.
    t.boxes.shown.clear();
    // Port 0 cannot be prepared. The values filled in next are valid, so the message can come only
    // from the port.
    t.dialog.ComPortPanel().SetComPortNumber(0);
    t.Fill("5", "192.168.0.10", "255.255.255.0", "192.168.0.1", 0);
    t.Apply();
    ASSERT_EQ(t.boxes.shown.size(), 1u);
    EXPECT_EQ(t.boxes.shown[0].text, "LANSetupByRS232C.GeneralError");
    EXPECT_TRUE(Frames().empty());
}

// "0x0a.0.0.1" typed by keys: the edit drops the letters and shows "00.0.0.1", an address in
// 0.0.0.0/8, where no display has its address. It is refused as a malformed address is, and no
// frame reaches the line. A gateway of 0.0.0.0 (none) is no display's address and still goes out.
TEST_F(SerialChainTest, AnAddressInTheZeroNetworkTypedByKeysIsRefusedAndNothingIsSent)
{
    using quilvane::test::UserClick;
    using quilvane::test::UserType;
    StartChain(6, {5});
    ModelType.store(6);
    Display(0).SetTextHandler("SSU", AcceptNetworkSettings());
    LanSetupUnderTest t;
    t.dialog.SelectComboItemByData(t.dialog.GetDlgItemAs<QComboBox>(CLANSetupByRS232CDialog::kDhcpId), 0, false);
    auto* apply = t.dialog.GetDlgItemAs<QPushButton>(CLANSetupByRS232CDialog::kApplyId);
    // Typed key by key, unlike Fill, so that the filter of the edit takes part in the test.
    ASSERT_TRUE(UserType(t.Edit(CLANSetupByRS232CDialog::kDisplayIdId), "5"));
    ASSERT_TRUE(UserType(t.Edit(CLANSetupByRS232CDialog::kAddressId), "0x0a.0.0.1"));
    ASSERT_EQ(t.Edit(CLANSetupByRS232CDialog::kAddressId)->text(), "00.0.0.1");
    ASSERT_TRUE(UserClick(apply));
    ASSERT_EQ(t.boxes.shown.size(), 1u);
    EXPECT_EQ(t.boxes.shown[0].text, "LANSetupByRS232C.InvalidAddress");
    EXPECT_TRUE(Frames().empty());
    EXPECT_TRUE(t.Listed().isEmpty());

    t.boxes.shown.clear();
    ASSERT_TRUE(UserType(t.Edit(CLANSetupByRS232CDialog::kAddressId), "10.0.0.1"));
    ASSERT_TRUE(UserType(t.Edit(CLANSetupByRS232CDialog::kMaskId), "255.0.0.0"));
    ASSERT_TRUE(UserType(t.Edit(CLANSetupByRS232CDialog::kGatewayId), "0.0.0.0"));
    ASSERT_TRUE(UserClick(apply));
    EXPECT_TRUE(t.boxes.shown.empty());
    // 10 is padded to 010, the gateway is sent as twelve zeros, and the last 0 means DHCP off.
    EXPECT_EQ(Frames(), std::vector<std::string>{IdFrame(5, "SSU:NET0100000000012550000000000000000000000")});
    EXPECT_EQ(t.Listed(), "ID:005   IP:010.000.000.001\n");
}

// After a refusal the dialog asks for the power state once and picks its message from the answer.
// ID 1 is in standby, ID 2 is on but refuses, and no display answers to ID 9, which gives the
// general message.
TEST_F(SerialChainTest, ARefusalIsExplainedByThePowerState)
{
    StartChain(6, {1, 2});
    ModelType.store(6);
    Display(0).UpdateState([](SimDisplayState& s) { s.power = 1; });
    for (auto& display : m_displays) {
        display->SetTextHandler("SSU", AcceptNetworkSettings());
    }
    // Set after the loop so that it replaces the accepting handler. This display refuses with its
    // power on.
    Display(1).SetTextHandler("SSU", [](SimDisplayState&, const SimTextRequest&) {
        SimTextResult result;
        result.error = "ERR2";
        return result;
    });
    LanSetupUnderTest t;
    const std::pair<const char*, const char*> cases[] = {
        {"1", "LANSetupByRS232C.StanbyError"},
        {"2", "LANSetupByRS232C.PowerONError"},
        {"9", "LANSetupByRS232C.GeneralError"},
    };
    for (const auto& [id, message] : cases) {
        t.boxes.shown.clear();
        m_chain->ClearReceived();
        t.Fill(id, "192.168.0.10", "255.255.255.0", "192.168.0.1", 0);
        t.Apply();
        ASSERT_EQ(t.boxes.shown.size(), 1u) << id;
        EXPECT_EQ(t.boxes.shown[0].text, message);
        // Exactly one power query per refusal, even for the ID where nobody answers. Clearing the
        // chain before each apply keeps the counts separate.
        EXPECT_EQ(Count(IdFrame(std::stoi(id), "QPW")), 1u) << id;
    }
    EXPECT_TRUE(t.Listed().isEmpty());
}

// First checks how saved values are loaded, then how closing the dialog saves them.
TEST_F(SerialChainTest, SavedValuesComeBackAndOkOnTheCloseQuestionSavesThem)
{
    StartChain(6, {1});
    // A saved 0 is shown as it is, while 101 and -5 are out of range and fall back to 1.
    const std::pair<int, const char*> shown[] = {{0, "0"}, {101, "1"}, {-5, "1"}, {42, "42"}};
    for (const auto& [saved, text] : shown) {
        GetUserSettings().setupDisplayId = saved;
        LanSetupUnderTest t;
        EXPECT_EQ(t.Edit(CLANSetupByRS232CDialog::kDisplayIdId)->text(), text) << saved;
        EXPECT_EQ(t.Edit(CLANSetupByRS232CDialog::kAddressId)->text(), "192.168.0.8");
        EXPECT_EQ(t.Edit(CLANSetupByRS232CDialog::kMaskId)->text(), "255.255.255.0");
        EXPECT_EQ(t.Edit(CLANSetupByRS232CDialog::kGatewayId)->text(), "192.168.0.1");
    }

    // Opened from the connection dialog's menu; Cancel on the question keeps it, OK saves.
    GetUserSettings().tarselModelType = 6;
    CConnectSettingDialog connect(nullptr, 0);
    ScriptedMessageBoxes boxes;
    // The answers are used in order: the first close is cancelled and the second is confirmed.
    boxes.answers = {IDCANCEL, IDOK};
    connect.messageBox = boxes.Box();
    connect.show();
    bool stayedOpen = false;
    // Queued before the menu item is triggered, because the trigger returns only after the modal
    // dialog has closed. The timer fires inside that dialog's event loop and operates it from
    // there.
    QTimer::singleShot(0, [&stayedOpen] {
        auto* setup = qobject_cast<CLANSetupByRS232CDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(setup, nullptr);
        EXPECT_EQ(setup->ComPortPanel().ComPortNumber(), kTestComPort);
        setup->GetDlgItemAs<QLineEdit>(CLANSetupByRS232CDialog::kDisplayIdId)->setText("17");
        setup->GetDlgItemAs<QLineEdit>(CLANSetupByRS232CDialog::kAddressId)->setText("10.1.2.3");
        setup->SelectComboItemByData(setup->GetDlgItemAs<QComboBox>(CLANSetupByRS232CDialog::kDhcpId), 1, false);
        setup->findChild<QCheckBox*>()->setChecked(true);
        auto* close = setup->GetDlgItemAs<QPushButton>(CLANSetupByRS232CDialog::kCloseId);
        close->click();
        // Recorded between the two clicks, since the second one closes the dialog.
        stayedOpen = setup->isVisible();
        close->click();
    });
    connect.MenuItem(CConnectSettingDialog::kMenuLanSetupByRs232c)->trigger();
    EXPECT_TRUE(stayedOpen);
    // Both questions arrive in the box set on the connection dialog, so the setup dialog opened
    // from it uses the same one.
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, "WhiteBalanceCopy.Close");
    const UserSettings& settings = GetUserSettings();
    EXPECT_EQ(settings.setupDisplayId, 17);
    EXPECT_EQ(settings.setupIpAddress, (Ipv4Address{10, 1, 2, 3}));
    // Mask and gateway were not edited, yet they are saved with the rest.
    EXPECT_EQ(settings.setupSubnetmask, (Ipv4Address{255, 255, 255, 0}));
    EXPECT_EQ(settings.setupGateway, (Ipv4Address{192, 168, 0, 1}));
    EXPECT_EQ(settings.setupDhcp, 1);
    EXPECT_EQ(settings.setupAutoIncrement, 1);
    // Closing saves the values without sending them to a display.
    EXPECT_TRUE(Frames().empty());
}
