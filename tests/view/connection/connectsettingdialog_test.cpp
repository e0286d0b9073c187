/*
 * Drives the connection dialog through its series buttons, model combo, tabs, menu and OK or
 * Cancel, and checks what each step leaves in the dialog, the global model type and connection
 * mode, the user settings and the device list. Saved settings are put in place before a dialog is
 * initialised, since its first series, model and tab come from them. Scripted LAN and RS-232C
 * panels play the connects: the returned count decides success and the panel's message text
 * becomes the report. Message boxes are recorded and answered from a list. Where a call blocks in
 * a modal loop, the reply is queued on a timer beforehand.
 */
#include "app/monitortable.h"
#include "app/servicepassword.h"
#include "platform/comports.h"
#include "model/command/displaycommandmanager.h"
#include "tests/view/common/qtenvironment.h"
#include "tests/view/common/userinput.h"
#include "tests/view/connection/connectteststandins.h"
#include "view/common/editex.h"
#include "view/common/tabctrlex.h"
#include "view/common/uitext.h"
#include "view/connection/connecttabofflinepanel.h"
#include "view/connection/passworddialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

QUILVANE_QT_TEST_ENVIRONMENT();

namespace {

// The dialog's table of series tabs and combo items, written out (type 32 only when offered).
const std::vector<std::vector<int>> kSeriesTable = {
    {3, 2, 1, 4, 10, 11, 33, 34}, {5, 6, 12}, {13}, {14, 17, 15, 16, 18, 32}, {28, 8, 9},
    {29, 30, 31},                 {19, 20},   {21, 22, 23, 25},                 {26},
};

// One source for the entry that opens service mode while no hash is configured; the hash test uses
// the same entry as a wrong one.
std::string Password()
{
    return std::string("48") + "02";
}

// Types text into the service-password prompt once it is the active modal dialog and presses OK;
// then, when given, a second entry.
void AnswerPasswordPrompt(std::vector<std::string> entries, std::function<void(CPasswordDialog&)> afterFirst = {})
{
    // Queued, not run: the caller goes on to open the prompt, whose modal loop then fires the
    // timer. The captures are copies because this function has returned by then and its parameters
    // are gone.
    QTimer::singleShot(0, [entries, afterFirst] {
        // The cast gives null when another dialog, or none, is active. The assertion then leaves
        // only this lambda; the test itself goes on.
        auto* prompt = qobject_cast<CPasswordDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(prompt, nullptr);
        for (size_t i = 0; i < entries.size(); ++i) {
            prompt->PasswordEdit()->setText(QString::fromStdString(entries[i]));
            prompt->GetDlgItemAs<QPushButton>(IDOK)->click();
            // Runs between the first OK and the second entry, the one moment when the effects of a
            // refusal can be seen.
            if (i == 0 && afterFirst) {
                afterFirst(*prompt);
            }
        }
        // If the last entry was refused too, the prompt would stay open and the call that opened
        // it would never return. Closing it lets the test go on and fail on its expectations.
        if (prompt->isVisible()) {
            prompt->close();
        }
    });
}

// Resolves the name against the folder above the one that holds the test program, so the result
// does not depend on the working directory.
QString BuildFolderPath(const char* name)
{
    return QDir(QCoreApplication::applicationDirPath() + "/..").absoluteFilePath(QString::fromLatin1(name));
}

}  // namespace

// Walks the whole table by user input, so the combo's order and the type behind each item are both
// pinned: a reordered item fails even when all types are still present.
TEST_F(ConnectDialogTest, EverySeriesItemNamesItsModelTypeAndNoSelectionGivesThree)
{
    GetUserSettings().tarselModelType = 32;  // offers type 32
    ConnectDialogUnderTest t;
    t.dialog.InitDialog();
    ASSERT_TRUE(t.dialog.IsModel32Offered());
    t.dialog.show();
    for (size_t series = 0; series < kSeriesTable.size(); ++series) {
        ASSERT_TRUE(quilvane::test::UserClick(t.dialog.SeriesTabs()->button(static_cast<int>(series))));
        ASSERT_EQ(t.dialog.ModelCombo()->count(), static_cast<int>(kSeriesTable[series].size()));
        // Series 0 opens on its fourth item, type 4, and not on its first, type 3; the other
        // series open on their first item.
        EXPECT_EQ(t.dialog.ModelCombo()->currentIndex(), series == 0 ? 3 : 0);
        for (size_t item = 0; item < kSeriesTable[series].size(); ++item) {
            SCOPED_TRACE(testing::Message() << "series " << series << " item " << item);
            ASSERT_TRUE(quilvane::test::UserChoose(t.dialog.ModelCombo(), static_cast<int>(item)));
            EXPECT_EQ(t.dialog.GetSelectedModelType(), kSeriesTable[series][item]);
            // One choice has to reach three places: the dialog's own answer, the global type and
            // the LAN panel. They are checked apart because each could lag behind the others.
            EXPECT_EQ(ModelType.load(), kSeriesTable[series][item]);
            EXPECT_EQ(t.lan->TabModelType(), kSeriesTable[series][item]);
            EXPECT_FALSE(t.dialog.ModelCombo()->currentText().isEmpty());
        }
    }
    // No control empties the combo; set by hand to see the fallback for no selection.
    t.dialog.ModelCombo()->setCurrentIndex(-1);
    // The last series clicked is still on show and holds only type 26, so the 3 is a fixed
    // fallback and not taken from that series.
    EXPECT_EQ(t.dialog.GetSelectedModelType(), 3);
    t.dialog.hide();
}

// Each block builds its own dialog, because the saved values are applied when a dialog is
// initialised; changing them under an open one would test nothing.
TEST_F(ConnectDialogTest, SavedChoicesSelectTheirSeriesItemAndTab)
{
    {
        // 7 is a variant without an item of its own: it shows as its base model 6, the second
        // entry's first item, and the global type becomes 6 as well.
        GetUserSettings().tarselModelType = 7;
        ConnectDialogUnderTest t;
        t.dialog.InitDialog();
        EXPECT_EQ(t.dialog.SeriesTabs()->checkedId(), 1);
        EXPECT_EQ(t.dialog.GetSelectedModelType(), 6);
        EXPECT_EQ(ModelType.load(), 6);
    }
    {
        // A saved 32 is enough to have it offered, without the service password; it is the sixth
        // item of series 3.
        GetUserSettings().tarselModelType = 32;
        ConnectDialogUnderTest t;
        t.dialog.InitDialog();
        EXPECT_EQ(t.dialog.SeriesTabs()->checkedId(), 3);
        EXPECT_EQ(t.dialog.ModelCombo()->count(), 6);
        EXPECT_EQ(t.dialog.GetSelectedModelType(), 32);
    }
    {
        // The saved connection is RS-232C, but type 20 connects by LAN only, so the model
        // overrules the saved tab.
        GetUserSettings().tarselModelType = 20;
        GetUserSettings().connectionType = 1;
        ConnectDialogUnderTest t;
        t.dialog.InitDialog();
        EXPECT_EQ(t.dialog.SelectedConnectionTab(), CConnectSettingDialog::kTabLan);
        EXPECT_TRUE(t.dialog.ConnectionTabs()->IsTabDisabled(CConnectSettingDialog::kTabRs232c));
        // The dialog is initialised but not shown, so isVisible() would be false for both panels.
        // isVisibleTo() tells which one would appear with the dialog.
        EXPECT_TRUE(t.lan->isVisibleTo(&t.dialog));
        EXPECT_FALSE(t.rs232c->isVisibleTo(&t.dialog));
    }
    // 0 and 35 lie just outside the range 1 to 34 and -4 well below it; all of them fall back to
    // type 4.
    for (int outside : {0, 35, -4}) {
        GetUserSettings().tarselModelType = outside;
        ConnectDialogUnderTest t;
        t.dialog.InitDialog();
        EXPECT_EQ(t.dialog.GetSelectedModelType(), 4) << outside;
    }
}

// All steps run on one dialog, and each starts from the tab and menu state the step before left,
// so their order is part of the test.
TEST_F(ConnectDialogTest, ModelChoiceMovesBetweenConnectionTabsAndMenuItems)
{
    ServiceMode = 1;  // offline tab reachable below
    ConnectDialogUnderTest t;
    t.dialog.InitDialog();
    t.dialog.show();
    QAction* autoSettings = t.dialog.MenuItem(CConnectSettingDialog::kMenuAutoSettings);
    QAction* lanSetup = t.dialog.MenuItem(CConnectSettingDialog::kMenuLanSetupByRs232c);
    CTabCtrlEx* tabs = t.dialog.ConnectionTabs();
    // The series button, then the model's item, as a user picks a model.
    const auto choose = [&](int series, int item) {
        // A failed ASSERT leaves only this lambda and the test carries on, which is why callers
        // check the selected type before relying on it.
        ASSERT_TRUE(quilvane::test::UserClick(t.dialog.SeriesTabs()->button(series)));
        ASSERT_TRUE(quilvane::test::UserChoose(t.dialog.ModelCombo(), item));
    };

    // The item is the position in series 0, not the type: item 6 is type 33 and item 7 is type 34.
    struct FirstGeneration {
        int series;
        int item;
        int type;
    } const firstGeneration[] = {{0, 0, 3}, {0, 1, 2}, {0, 2, 1}, {0, 6, 33}, {0, 7, 34}};
    for (const FirstGeneration& c : firstGeneration) {
        SCOPED_TRACE(c.type);
        // Each round starts from a model that allows everything and from the LAN tab. The move to
        // RS-232C and the greyed items are then the work of this round's model and not left over
        // from the last one.
        choose(0, 3);  // type 4: both tabs and both items
        ASSERT_TRUE(quilvane::test::UserClickTab(tabs, CConnectSettingDialog::kTabLan))
            << "series " << t.dialog.SeriesTabs()->checkedId() << ", item " << t.dialog.ModelCombo()->currentIndex()
            << ", model type " << t.dialog.GetSelectedModelType();
        EXPECT_TRUE(autoSettings->isEnabled());
        EXPECT_TRUE(lanSetup->isEnabled());
        choose(c.series, c.item);
        ASSERT_EQ(t.dialog.GetSelectedModelType(), c.type);
        EXPECT_EQ(t.dialog.SelectedConnectionTab(), CConnectSettingDialog::kTabRs232c);
        EXPECT_TRUE(t.rs232c->isVisibleTo(&t.dialog));
        EXPECT_TRUE(tabs->IsTabDisabled(CConnectSettingDialog::kTabLan));
        EXPECT_FALSE(autoSettings->isEnabled());
        EXPECT_FALSE(lanSetup->isEnabled());
    }

    // 18 (LAN only) after each model of its series (the series button runs its first item, 14,
    // first): the LAN tab, no RS-232C, the menu items as the model before left them (a user
    // reaches 18 only through its series, so the items come from one of these).
    choose(0, 3);
    // Starts on the RS-232C tab, so that in the first round being on LAN after 18 is a move the
    // dialog made.
    ASSERT_TRUE(quilvane::test::UserClickTab(tabs, CConnectSettingDialog::kTabRs232c));
    // Items 0 to 3 are types 14, 17, 15 and 16; item 4, chosen below, is 18.
    for (int item : {0, 1, 2, 3}) {
        SCOPED_TRACE(item);
        choose(3, item);
        // Taken after the earlier model has settled and before 18 is chosen. The check is that 18
        // changes nothing, so the values are compared with these and not with fixed ones.
        const bool autoSettingsWas = autoSettings->isEnabled();
        const bool lanSetupWas = lanSetup->isEnabled();
        ASSERT_TRUE(quilvane::test::UserChoose(t.dialog.ModelCombo(), 4));
        ASSERT_EQ(t.dialog.GetSelectedModelType(), 18);
        EXPECT_EQ(t.dialog.SelectedConnectionTab(), CConnectSettingDialog::kTabLan);
        EXPECT_TRUE(tabs->IsTabDisabled(CConnectSettingDialog::kTabRs232c));
        EXPECT_FALSE(tabs->IsTabDisabled(CConnectSettingDialog::kTabLan));
        EXPECT_EQ(autoSettings->isEnabled(), autoSettingsWas);
        EXPECT_EQ(lanSetup->isEnabled(), lanSetupWas);
    }
    // Back to a first-generation model after 18: the RS-232C tab comes back for it.
    choose(0, 0);
    EXPECT_EQ(t.dialog.SelectedConnectionTab(), CConnectSettingDialog::kTabRs232c);
    EXPECT_FALSE(tabs->IsTabDisabled(CConnectSettingDialog::kTabRs232c));

    // Type 13: both tabs; no LAN setup; no auto setup.
    choose(2, 0);
    // Here the menu items are off while the LAN tab stays usable, so the tab's state cannot be
    // used to derive the menu's, nor the other way round.
    EXPECT_FALSE(tabs->IsTabDisabled(CConnectSettingDialog::kTabLan));
    EXPECT_FALSE(autoSettings->isEnabled());
    EXPECT_FALSE(lanSetup->isEnabled());
}

// A first-generation model moves the dialog off the LAN tab, which it cannot use. The offline tab
// needs no connection, so it must stay selected although LAN is disabled behind it.
TEST_F(ConnectDialogTest, TheOfflineTabStaysWhenAFirstGenerationModelIsChosen)
{
    ConnectDialogUnderTest t;
    t.dialog.InitDialog();
    // Stands in for the prompt by setting what a right entry sets. The dialog looks at the service
    // mode after this hook returns, which is enough to bring up the offline tab.
    t.dialog.runPasswordPrompt = [] { ServiceMode = 1; };
    t.dialog.MenuItem(CConnectSettingDialog::kMenuServicePassword)->trigger();
    ASSERT_EQ(t.dialog.SelectedConnectionTab(), CConnectSettingDialog::kTabOffline);
    t.dialog.show();
    ASSERT_TRUE(quilvane::test::UserClick(t.dialog.SeriesTabs()->button(0)));
    ASSERT_TRUE(quilvane::test::UserChoose(t.dialog.ModelCombo(), 0));
    EXPECT_EQ(t.dialog.SelectedConnectionTab(), CConnectSettingDialog::kTabOffline);
    EXPECT_TRUE(t.dialog.OfflinePanel()->isVisibleTo(&t.dialog));
    EXPECT_TRUE(t.dialog.ConnectionTabs()->IsTabDisabled(CConnectSettingDialog::kTabLan));
    // Type 3 allows at most 25 displays, so the number list is shortened even while its own tab is
    // open.
    EXPECT_EQ(t.dialog.OfflinePanel()->NumberCombo()->count(), 25);
    t.dialog.hide();
}

// The whole path through the real prompt, unlike the tests that replace it: a refusal, the right
// entry, and what service mode then adds to the dialog.
TEST_F(ConnectDialogTest, TheServicePasswordBringsTheOfflineTabAndModel32)
{
    ConnectDialogUnderTest t;
    t.dialog.show();
    ASSERT_EQ(t.dialog.ConnectionTabs()->count(), 2);

    // A blank before the digits is refused; the edit is emptied and focused; the right entry then
    // passes.
    bool checkedAfterRefusal = false;
    // Must come before the trigger below, which does not return until the prompt is closed. The
    // callback may hold references to this test's variables because the test is still inside that
    // call when it runs.
    AnswerPasswordPrompt({" " + Password(), Password()}, [&](CPasswordDialog& prompt) {
        EXPECT_EQ(ServiceMode.load(), 0);
        EXPECT_TRUE(prompt.isVisible());
        EXPECT_TRUE(prompt.PasswordEdit()->text().isEmpty());
        EXPECT_EQ(prompt.focusWidget(), prompt.PasswordEdit());
        checkedAfterRefusal = true;
    });
    t.dialog.MenuItem(CConnectSettingDialog::kMenuServicePassword)->trigger();
    // Proves that the callback ran; without it, expectations inside a callback that was skipped
    // would pass unnoticed.
    EXPECT_TRUE(checkedAfterRefusal);
    ASSERT_EQ(t.boxes.shown.size(), 1u);
    EXPECT_EQ(t.boxes.shown[0].caption, "Word.ApplicationName");
    EXPECT_EQ(t.boxes.shown[0].text, "Error.Invalid_Passowrd");
    EXPECT_EQ(t.boxes.shown[0].style, MB_OK | MB_ICONEXCLAMATION);

    EXPECT_EQ(ServiceMode.load(), 1);
    EXPECT_FALSE(t.dialog.MenuItem(CConnectSettingDialog::kMenuServicePassword)->isEnabled());
    ASSERT_EQ(t.dialog.ConnectionTabs()->count(), 3);
    EXPECT_EQ(t.dialog.ConnectionTabs()->tabText(2), UiTextByKey("ConnectionSetting.Tab.Offline"));
    EXPECT_EQ(t.dialog.SelectedConnectionTab(), CConnectSettingDialog::kTabOffline);
    EXPECT_TRUE(t.dialog.OfflinePanel()->isVisible());
    EXPECT_FALSE(t.lan->isVisible());
    EXPECT_TRUE(t.dialog.GetDlgItem(IDOK)->isEnabled());

    // Type 32 is offered the next time series 3 is filled.
    ASSERT_TRUE(quilvane::test::UserClick(t.dialog.SeriesTabs()->button(3)));
    ASSERT_EQ(t.dialog.ModelCombo()->count(), 6);
    ASSERT_TRUE(quilvane::test::UserChoose(t.dialog.ModelCombo(), 5));
    EXPECT_EQ(t.dialog.GetSelectedModelType(), 32);

    // A second time the item does nothing.
    int prompts = 0;
    // The hook now only counts. The menu item was disabled by the first success, so triggering it
    // must not open a second prompt.
    t.dialog.runPasswordPrompt = [&] { ++prompts; };
    t.dialog.MenuItem(CConnectSettingDialog::kMenuServicePassword)->trigger();
    EXPECT_EQ(prompts, 0);
    t.dialog.hide();
}

// Once a hash is configured, the usual entry no longer opens service mode. The other two wrong
// entries differ from the right one only in letter case and in a trailing blank, so the input must
// be neither folded nor trimmed.
TEST_F(ConnectDialogTest, AConfiguredHashAcceptsOnlyItsOwnPassword)
{
    // Made with: openssl kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt pass:abcd
    //   -kdfopt hexsalt:00112233445566778899aabbccddeeff -kdfopt iter:1000 PBKDF2
    GetUserSettings().servicePasswordHash =
        "pbkdf2-sha256$1000$00112233445566778899aabbccddeeff$"
        "B5:D6:5B:BF:6B:51:24:13:C3:F4:44:CF:CE:F5:CF:F5:50:AD:35:B5:C3:F3:BE:BC:2C:2D:DA:D8:67:D3:CD:C4";
    // The prompt is shown without a modal loop, so the test can type into it directly and needs no
    // timer. The scripted boxes keep a refusal from waiting for an answer.
    ScriptedMessageBoxes boxes;
    CPasswordDialog prompt;
    prompt.messageBox = boxes.Box();
    prompt.show();
    for (const std::string& wrong : {Password(), std::string("ABCD"), std::string("abcd ")}) {
        ASSERT_TRUE(quilvane::test::UserType(prompt.PasswordEdit(), QString::fromStdString(wrong)));
        ASSERT_TRUE(quilvane::test::UserClick(prompt.GetDlgItem(IDOK)));
        EXPECT_EQ(ServiceMode.load(), 0) << wrong;
    }
    EXPECT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(prompt.PasswordEdit()->maxLength(), 20);
    EXPECT_EQ(prompt.PasswordEdit()->echoMode(), QLineEdit::Password);
    // Three refusals do not lock the prompt: the right entry still passes and closes it.
    ASSERT_TRUE(quilvane::test::UserType(prompt.PasswordEdit(), "abcd"));
    ASSERT_TRUE(quilvane::test::UserClick(prompt.GetDlgItem(IDOK)));
    EXPECT_EQ(ServiceMode.load(), 1);
    EXPECT_FALSE(prompt.isVisible());
}

// An offline OK builds displays that exist only in the device list. It must change neither the
// saved connection type nor register anything for sending.
TEST_F(ConnectDialogTest, OfflineOkCreatesNamedVirtualDisplaysWithoutRegistering)
{
    GetUserSettings().connectionType = 1;
    GetUserSettings().tarselModelType = 10;
    ConnectDialogUnderTest t;
    t.dialog.InitDialog();
    t.dialog.runPasswordPrompt = [] { ServiceMode = 1; };
    t.dialog.MenuItem(CConnectSettingDialog::kMenuServicePassword)->trigger();
    ASSERT_EQ(t.dialog.GetSelectedModelType(), 10);
    QComboBox* number = t.dialog.OfflinePanel()->NumberCombo();
    EXPECT_EQ(number->count(), 100);
    EXPECT_EQ(number->currentText(), "4");

    // The dialog is initialised but never shown, and UserClick refuses a hidden button, so the
    // button is pressed directly.
    t.dialog.GetDlgItemAs<QPushButton>(IDOK)->click();
    EXPECT_EQ(t.dialog.result(), IDOK);
    EXPECT_TRUE(t.boxes.shown.empty());
    EXPECT_EQ(ConnectionMode.load(), kConnectionModeOffline);
    EXPECT_EQ(ModelType.load(), 10);
    EXPECT_EQ(GetUserSettings().connectionType, 1);  // unchanged by an offline OK
    EXPECT_EQ(GetUserSettings().tarselModelType, 10);

    CDisplayDeviceManager& manager = GetDisplayDeviceManager();
    // Four, because that is the number preselected in the combo and the test leaves it alone.
    ASSERT_EQ(manager.GetDeviceCount(), 4);
    std::string format;
    LoadStringByKey("ConnectionSetting.OfflineDisplayNameFormat", format);
    for (int i = 0; i < 4; ++i) {
        CDisplayDevice* device = manager.GetDeviceAt(i);
        EXPECT_EQ(device->GetDisplayId(), i + 1);
        EXPECT_EQ(device->GetDisplayName(), MakeOfflineDisplayName(format, i + 1));
        EXPECT_EQ(device->GetModelType(), 10);
        EXPECT_TRUE(device->GetPowerState().has_value());  // virtual defaults
        EXPECT_FALSE(device->IsLan());
        EXPECT_FALSE(device->IsSerial());
        // These displays have neither a LAN nor a serial link, so the send manager must not know
        // them.
        EXPECT_EQ(GetDisplayCommandManager().GetSendMgr().FindDisplay(*device), nullptr);
    }
    // The loop above compares names with the function's own output; this line pins one result
    // written out by hand.
    EXPECT_EQ(MakeOfflineDisplayName(format, 3), "Display3");
}

// Two rules in one test: how a chosen number survives a change of model, and how a name is built
// from a format text without trusting what that text contains.
TEST_F(ConnectDialogTest, OfflineNumberFollowsTheModelAndNamesTakeTheNumberAsData)
{
    ConnectDialogUnderTest t;
    t.dialog.InitDialog();
    t.dialog.runPasswordPrompt = [] { ServiceMode = 1; };
    t.dialog.MenuItem(CConnectSettingDialog::kMenuServicePassword)->trigger();
    t.dialog.show();
    QComboBox* number = t.dialog.OfflinePanel()->NumberCombo();
    const auto choose = [&](int series, int item) {
        ASSERT_TRUE(quilvane::test::UserClick(t.dialog.SeriesTabs()->button(series)));
        ASSERT_TRUE(quilvane::test::UserChoose(t.dialog.ModelCombo(), item));
    };
    // Item 59 is the number 60, above the limit of 25 that type 1 brings, so the choice drops to
    // the largest number left.
    ASSERT_TRUE(quilvane::test::UserChoose(number, 59));
    choose(0, 2);  // type 1
    EXPECT_EQ(number->count(), 25);
    EXPECT_EQ(number->currentText(), "25");
    // Item 9 is the number 10, which fits both lists, so it is kept when type 33 widens the list
    // to 100 again.
    ASSERT_TRUE(quilvane::test::UserChoose(number, 9));
    choose(0, 6);  // type 33
    EXPECT_EQ(number->count(), 100);
    EXPECT_EQ(number->currentText(), "10");

    // The first placeholder takes the number whatever its letter, and the rest is copied as plain
    // text, so "%n" comes out unchanged instead of being run as a format.
    EXPECT_EQ(MakeOfflineDisplayName("%s%n", 7), "7%n");
    // A name is cut to 63 characters, and here the number is lost with the tail.
    EXPECT_EQ(MakeOfflineDisplayName(std::string(70, 'x') + "%d", 1), std::string(63, 'x'));
    // The limit counts characters and not bytes: 62 letters and one two-byte character make 63
    // characters in 64 bytes. The last character is kept whole and only the number falls away.
    EXPECT_EQ(MakeOfflineDisplayName(std::string(62, 'x') + "\xC3\xA9%d", 1), std::string(62, 'x') + "\xC3\xA9");
}

// With the combo emptied there is no number, so no device is made. OK then counts as a failed
// connect: the dialog stays, the mode remains none and, as there is no report, no box appears.
TEST_F(ConnectDialogTest, AnOfflineConnectThatCreatesNothingFailsAndTheDialogStays)
{
    ConnectDialogUnderTest t;
    t.dialog.InitDialog();
    t.dialog.runPasswordPrompt = [] { ServiceMode = 1; };
    t.dialog.MenuItem(CConnectSettingDialog::kMenuServicePassword)->trigger();
    t.dialog.OfflinePanel()->NumberCombo()->clear();  // no number to read
    t.dialog.show();
    ASSERT_TRUE(quilvane::test::UserClick(t.dialog.GetDlgItem(IDOK)));
    EXPECT_TRUE(t.dialog.isVisible());
    EXPECT_EQ(GetDisplayDeviceManager().GetDeviceCount(), 0);
    EXPECT_EQ(ConnectionMode.load(), kConnectionModeNone);
    EXPECT_TRUE(t.boxes.shown.empty());
    t.dialog.hide();
}

// Three connects on one dialog: a silent failure, a failure with a report, and a success with a
// report. The success comes last because it ends the dialog.
TEST_F(ConnectDialogTest, FailedConnectsShowTheirReportAndLeaveEverythingAsItWas)
{
    GetUserSettings().tarselModelType = 5;
    GetUserSettings().connectionType = 2;
    ConnectDialogUnderTest t;
    t.dialog.show();
    // The return value is the number of displays connected; 0 means failure, and the message text
    // stays empty.
    t.lan->script = [](ScriptedLanPanel&, int, QWidget*) { return 0; };
    ASSERT_TRUE(quilvane::test::UserClick(t.dialog.GetDlgItem(IDOK)));
    EXPECT_EQ(t.lan->connects, 1);
    EXPECT_TRUE(t.boxes.shown.empty());  // empty report: nothing shown
    EXPECT_TRUE(t.dialog.isVisible());

    t.lan->script = [](ScriptedLanPanel& panel, int modelType, QWidget* owner) {
        EXPECT_EQ(modelType, 5);
        EXPECT_NE(owner, nullptr);
        panel.SetMessageText("No display was found at 127.0.0.3.");
        return 0;
    };
    ASSERT_TRUE(quilvane::test::UserClick(t.dialog.GetDlgItem(IDOK)));
    // Exactly one box after two failures: the silent one added none.
    ASSERT_EQ(t.boxes.shown.size(), 1u);
    EXPECT_EQ(t.boxes.shown[0].text, "No display was found at 127.0.0.3.");
    EXPECT_EQ(t.boxes.shown[0].style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_TRUE(t.dialog.isVisible());
    EXPECT_EQ(ConnectionMode.load(), kConnectionModeNone);
    EXPECT_EQ(GetUserSettings().tarselModelType, 5);

    // A report after a successful connect is shown too, and the dialog ends.
    t.lan->script = [](ScriptedLanPanel& panel, int, QWidget*) {
        panel.SetMessageText("One display was not added.");
        return 1;
    };
    // The report and the outcome are independent: this one is shown like the failure's, yet the
    // count of 1 still closes the dialog and stores the mode.
    ASSERT_TRUE(quilvane::test::UserClick(t.dialog.GetDlgItem(IDOK)));
    EXPECT_EQ(t.boxes.shown.size(), 2u);
    EXPECT_FALSE(t.dialog.isVisible());
    EXPECT_EQ(t.dialog.result(), IDOK);
    EXPECT_EQ(ConnectionMode.load(), kConnectionModeLan);
    EXPECT_EQ(GetUserSettings().connectionType, 2);
}

// A panel may find that the display is a variant of the chosen model and change its own type. The
// dialog may take that over only from the panel that made the successful connect, and only when
// the variant belongs to the chosen model.
TEST_F(ConnectDialogTest, AVariantCountsOnlyFromThePanelThatJustConnected)
{
    GetUserSettings().tarselModelType = 6;
    GetUserSettings().connectionType = 2;
    ConnectDialogUnderTest t;
    t.dialog.show();
    // The LAN connect finds the variant but fails.
    t.lan->script = [](ScriptedLanPanel& panel, int, QWidget*) {
        // Changes only the panel's own type; as the connect then fails, the dialog must not take
        // the 7 over.
        panel.SetTabModelType(7);
        return 0;
    };
    ASSERT_TRUE(quilvane::test::UserClick(t.dialog.GetDlgItem(IDOK)));
    ASSERT_TRUE(t.dialog.isVisible());
    // Makes sure the stale 7 is really still in the LAN panel; otherwise the RS-232C success below
    // would prove nothing.
    ASSERT_EQ(t.lan->TabModelType(), 7);

    // The RS-232C connect succeeds with the plain model: 6, not the LAN panel's 7.
    t.rs232c->script = [](ScriptedRs232cPanel&, int) { return 1; };
    ASSERT_TRUE(quilvane::test::UserClickTab(t.dialog.ConnectionTabs(), CConnectSettingDialog::kTabRs232c));
    ASSERT_TRUE(quilvane::test::UserClick(t.dialog.GetDlgItem(IDOK)));
    EXPECT_EQ(t.dialog.result(), IDOK);
    EXPECT_EQ(ModelType.load(), 6);
    EXPECT_EQ(ConnectionMode.load(), kConnectionModeRs232c);
    EXPECT_EQ(GetUserSettings().connectionType, 1);
    EXPECT_EQ(GetUserSettings().tarselModelType, 6);

    // 7, 24 and 27 are accepted for their base models 6, 23 and 26. In the last row 24 is found
    // while 6 is chosen, so it is ignored and 6 stays.
    struct Case {
        int tab;
        int found;
        int selectedType;
        int expected;
    } const cases[] = {
        {CConnectSettingDialog::kTabLan, 7, 6, 7},    {CConnectSettingDialog::kTabLan, 24, 23, 24},
        {CConnectSettingDialog::kTabLan, 27, 26, 27}, {CConnectSettingDialog::kTabRs232c, 7, 6, 7},
        {CConnectSettingDialog::kTabRs232c, 24, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tab << " " << c.found);
        GetUserSettings().tarselModelType = c.selectedType;
        GetUserSettings().connectionType = c.tab == CConnectSettingDialog::kTabLan ? 2 : 1;
        ConnectDialogUnderTest u;
        u.dialog.show();
        // Both panels get the same script, so a row runs the same way whichever tab is open. The
        // references to `c` hold because the dialog ends within the row.
        u.lan->script = [&](ScriptedLanPanel& panel, int, QWidget*) {
            panel.SetTabModelType(c.found);
            return 1;
        };
        u.rs232c->script = [&](ScriptedRs232cPanel& panel, int) {
            panel.SetTabModelType(c.found);
            return 1;
        };
        ASSERT_TRUE(quilvane::test::UserClick(u.dialog.GetDlgItem(IDOK)));
        EXPECT_EQ(ModelType.load(), c.expected);
        // The settings keep the base model the user chose, even when the running type is the
        // variant.
        EXPECT_EQ(GetUserSettings().tarselModelType, c.selectedType);
    }
}

// A wall holds one model and one connection, so while adding to it the series, the combo, the menu
// and the other tab are all locked.
TEST_F(ConnectDialogTest, AddingKeepsTheWallsModelAndConnectionAndClosesWithoutAQuestion)
{
    GetUserSettings().tarselModelType = 5;
    GetUserSettings().connectionType = 1;
    // The type of the wall that is already connected, set by hand because no first connect runs
    // here.
    ModelType = 5;
    ConnectDialogUnderTest t(1);
    t.dialog.show();
    EXPECT_FALSE(t.dialog.OptionMenu()->menuAction()->isEnabled());
    EXPECT_FALSE(t.dialog.ModelCombo()->isEnabled());
    for (QAbstractButton* button : t.dialog.SeriesTabs()->buttons()) {
        EXPECT_FALSE(button->isEnabled());
    }
    EXPECT_EQ(t.dialog.SelectedConnectionTab(), CConnectSettingDialog::kTabRs232c);
    // Type 5 could use LAN as well; the tab is off because this wall is connected by RS-232C.
    EXPECT_TRUE(t.dialog.ConnectionTabs()->IsTabDisabled(CConnectSettingDialog::kTabLan));
    EXPECT_FALSE(t.dialog.ConnectionTabs()->IsTabDisabled(CConnectSettingDialog::kTabRs232c));
    EXPECT_EQ(t.lan->Adding(), 1);
    EXPECT_EQ(t.dialog.OfflinePanel()->Adding(), 0);

    ASSERT_TRUE(quilvane::test::UserClick(t.dialog.GetDlgItem(IDCANCEL)));
    EXPECT_FALSE(t.dialog.isVisible());
    EXPECT_EQ(t.dialog.result(), IDCANCEL);
    EXPECT_TRUE(t.boxes.shown.empty());

    // Adding to a LAN wall of a LAN-only model: only LAN.
    GetUserSettings().tarselModelType = 20;
    GetUserSettings().connectionType = 2;
    ConnectDialogUnderTest lan(1);
    lan.dialog.InitDialog();
    EXPECT_EQ(lan.dialog.SelectedConnectionTab(), CConnectSettingDialog::kTabLan);
    EXPECT_TRUE(lan.dialog.ConnectionTabs()->IsTabDisabled(CConnectSettingDialog::kTabRs232c));
    EXPECT_EQ(ModelType.load(), 5);  // adding never changes the wall's type
}

// At start-up there is no wall to go back to, so leaving the dialog means leaving the program and
// has to be confirmed.
TEST_F(ConnectDialogTest, AtStartUpLeavingIsAskedOnceAndNoStays)
{
    ConnectDialogUnderTest t;
    t.dialog.show();
    t.boxes.answers = {IDNO};
    ASSERT_TRUE(quilvane::test::UserClick(t.dialog.GetDlgItem(IDCANCEL)));
    EXPECT_TRUE(t.dialog.isVisible());
    ASSERT_EQ(t.boxes.shown.size(), 1u);
    EXPECT_EQ(t.boxes.shown[0].caption, "Word.ApplicationName");
    EXPECT_EQ(t.boxes.shown[0].text, "Question.ExitApp");
    EXPECT_EQ(t.boxes.shown[0].style, MB_YESNO | MB_ICONQUESTION);

    // Esc does nothing; the close box asks, and Yes ends the dialog with one question.
    QTest::keyClick(&t.dialog, Qt::Key_Escape);
    EXPECT_TRUE(t.dialog.isVisible());
    EXPECT_EQ(t.boxes.shown.size(), 1u);
    t.boxes.answers = {IDYES};
    // Closing and cancelling share the same question. A total of two, one from the No above and
    // one from here, shows that the close path does not ask twice.
    t.dialog.close();
    EXPECT_FALSE(t.dialog.isVisible());
    EXPECT_EQ(t.dialog.result(), IDCANCEL);
    EXPECT_EQ(t.boxes.shown.size(), 2u);
}

// Needs bounds with a real width; an empty rectangle, as before the first run of the main window,
// falls back to the primary monitor.
TEST_F(ConnectDialogTest, CentredOverTheMainWindowBoundsElseThePrimaryMonitor)
{
    GetMonitorTable().Clear();
    // A made-up monitor keeps the expected positions independent of the screen the test runs on.
    // The table is emptied first so that no earlier entry can be taken for the primary one.
    SetMonitorEnumerator([](MonitorTable& table) {
        MonitorInfo primary;
        primary.monitor = ScreenRect{0, 0, 1920, 1080};
        primary.flags = kMonitorPrimary;
        table.AddMonitorToTable(primary);
    });
    struct Case {
        ScreenRect bounds;
        ScreenRect reference;
    } const cases[] = {
        {ScreenRect{100, 50, 1101, 851}, ScreenRect{100, 50, 1101, 851}},
        {ScreenRect{-700, -20, 101, 780}, ScreenRect{-700, -20, 101, 780}},
        {ScreenRect{10, 10, 10, 900}, ScreenRect{0, 0, 1920, 1080}},  // no width
        {ScreenRect{}, ScreenRect{0, 0, 1920, 1080}},
    };
    for (const Case& c : cases) {
        GetUserSettings().mainWindowBounds = c.bounds;
        ConnectDialogUnderTest t;
        // Has to be set before InitDialog, which is where the dialog is placed.
        t.dialog.centre = 1;
        t.dialog.InitDialog();
        const QSize size = t.dialog.frameGeometry().size();
        const ScreenRect& r = c.reference;
        // For a dialog 400 wide the first row gives 100 + (1001 - 400) / 2 = 400, and the second
        // -700 + (801 - 400) / 2 = -500. The halves are whole numbers, so an odd remainder is
        // dropped; the frame is part of the size.
        EXPECT_EQ(t.dialog.pos(), QPoint(r.left + ((r.right - r.left) - size.width()) / 2,
                                         r.top + ((r.bottom - r.top) - size.height()) / 2));
    }
    // The enumerator and the table are global, so both are reset for the tests that follow.
    SetMonitorEnumerator({});
    GetMonitorTable().Clear();
}

TEST_F(ConnectDialogTest, AutoSettingsIsPresetFromTheTabsAndTakesNoAddressAsZeros)
{
    ConnectDialogUnderTest t;
    t.dialog.InitDialog();
    std::vector<AutoSetupPreset> presets;
    // Copies each preset as it is opened, so the two calls can be compared after the panel's
    // fields have changed.
    t.dialog.openAutoSettings = [&](const AutoSetupPreset& preset) { presets.push_back(preset); };
    t.lan->startIp = "127.0.0.41";
    t.lan->port = "5000";
    t.lan->userName = "admin";
    t.lan->password = "secret";
    t.dialog.MenuItem(CConnectSettingDialog::kMenuAutoSettings)->trigger();
    t.lan->startIp = "127.0";
    t.dialog.MenuItem(CConnectSettingDialog::kMenuAutoSettings)->trigger();
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].modelType, 4);
    EXPECT_EQ(presets[0].tabIndex, CConnectSettingDialog::kTabLan);
    EXPECT_EQ(presets[0].startAddress.ToText(), "127.0.0.41");
    // The panel holds the port as text; the preset carries it as a number.
    EXPECT_EQ(presets[0].port, 5000);
    EXPECT_EQ(presets[0].userName, "admin");
    EXPECT_EQ(presets[0].password, "secret");
    EXPECT_EQ(presets[0].comPort, 7);
    EXPECT_EQ(presets[1].startAddress.ToText(), "0.0.0.0");

    int lanSetups = 0;
    t.dialog.openLanSetupByRs232c = [&](int modelType, int comPort) {
        ++lanSetups;
        EXPECT_EQ(modelType, 4);
        EXPECT_EQ(comPort, 7);
    };
    t.dialog.MenuItem(CConnectSettingDialog::kMenuLanSetupByRs232c)->trigger();
    EXPECT_EQ(lanSetups, 1);
}

TEST_F(ConnectDialogTest, ScreenshotsOfTheLanAndOfflineTabs)
{
    GetUserSettings().tarselModelType = 10;
    ConnectDialogUnderTest t;
    QImage lan;
    QImage offline;
    // Queued before DoModal, which blocks; the lambda runs inside its loop, when the dialog is
    // first on screen.
    QTimer::singleShot(0, [&] {
        // As the dialog first appears: every control already has its place.
        lan = t.dialog.grab().toImage();
        // A height of 0 would mean that the layout had not yet run when the dialog appeared, and
        // the picture would show controls without their places.
        EXPECT_GT(t.dialog.SeriesTabs()->button(0)->height(), 0);
        EXPECT_GT(t.dialog.ConnectionTabs()->height(), 0);
        EXPECT_GT(t.dialog.ModelCombo()->height(), 0);
        t.dialog.runPasswordPrompt = [] { ServiceMode = 1; };
        t.dialog.MenuItem(CConnectSettingDialog::kMenuServicePassword)->trigger();
        // Lets the pending layout and paint events for the new tab run, so that the second picture
        // shows it finished.
        QCoreApplication::processEvents();
        offline = t.dialog.grab().toImage();
        EXPECT_GT(t.dialog.OfflinePanel()->NumberCombo()->height(), 0);
        // Ends the modal loop; without it DoModal would never return. The pictures are saved only
        // after that.
        t.dialog.EndDialog(IDCANCEL);
    });
    t.dialog.DoModal();
    EXPECT_TRUE(lan.save(BuildFolderPath("connect-dialog-lan.png")));
    EXPECT_TRUE(offline.save(BuildFolderPath("connect-dialog-offline.png")));
    // Template 310 is 262 x 302 dialog units: taller than wide.
    EXPECT_GT(lan.height(), lan.width());
    EXPECT_GE(lan.width(), 300);
}

// The saved port follows what the PC offers: with nothing to choose from, an OK stores -1 in place
// of the old number.
TEST_F(ConnectDialogTest, WithoutAnyPortListedTheSavedPortIsNone)
{
    // Every COM number points at a device that does not exist: no port is listed.
    const std::string missing = QDir::temp().absoluteFilePath("qv-no-such-port").toStdString();
    // All numbers are redirected and not just 7, since any port left over would be listed and
    // selected.
    for (int n = 1; n <= kMaxComPortNumber; ++n) {
        setenv(("QUILVANE_COM" + std::to_string(n)).c_str(), missing.c_str(), 1);
    }
    GetUserSettings().comPortNum = 7;
    GetUserSettings().tarselModelType = 10;
    {
        // The dialog's own panels: the RS-232C tab's port list is the PC's.
        ScriptedMessageBoxes boxes;
        // The plain dialog, without scripted panels, because the port list under test is filled by
        // the real RS-232C panel. The variables above must be set before it is built.
        CConnectSettingDialog dialog(nullptr, 0);
        dialog.messageBox = boxes.Box();
        dialog.InitDialog();
        EXPECT_EQ(dialog.Rs232cPanel()->GetDlgItemAs<QComboBox>(CConnectTabRs232cPanel::kComPortComboId)->count(), 0);
        // Offline is the one way to a successful OK without a port or a display, and a successful
        // OK is what saves the port.
        dialog.runPasswordPrompt = [] { ServiceMode = 1; };
        dialog.MenuItem(CConnectSettingDialog::kMenuServicePassword)->trigger();
        dialog.GetDlgItemAs<QPushButton>(IDOK)->click();
        EXPECT_EQ(dialog.result(), IDOK);
    }
    // Undone once the dialog is gone and before the last check, so later tests see the machine's
    // own ports even if that check fails.
    for (int n = 1; n <= kMaxComPortNumber; ++n) {
        unsetenv(("QUILVANE_COM" + std::to_string(n)).c_str());
    }
    EXPECT_EQ(GetUserSettings().comPortNum, -1);
}
