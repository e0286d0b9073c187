/*
 * Drives the login prompt and the notice of password-protected displays as real modal dialogs.
 * DoModal blocks until the dialog closes, so each test first queues a zero-delay timer whose
 * callback plays the user inside the modal loop and ends by clicking a button. Without that click
 * the test would hang. Results are read from the dialog object afterwards, which outlives the
 * modal run.
 */
#include "tests/view/common/qtenvironment.h"
#include "view/common/uitext.h"
#include "view/connection/connectpassdialog.h"
#include "view/connection/needpassworddialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

TEST(ConnectPassDialog, ShowsTheAddressAndHandsBackWhatWasTyped)
{
    CConnectPassDialog dialog;
    dialog.address[0] = 127;
    dialog.address[1] = 0;
    dialog.address[2] = 0;
    dialog.address[3] = 20;
    dialog.userName = "admin";
    QTimer::singleShot(0, [&] {
        auto* user = dialog.GetDlgItemAs<QLineEdit>(CConnectPassDialog::kUserNameEditId);
        auto* password = dialog.GetDlgItemAs<QLineEdit>(CConnectPassDialog::kPasswordEditId);
        EXPECT_EQ(user->text(), "admin");
        EXPECT_TRUE(password->text().isEmpty());
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        // The preset name has to go first: the field keeps 16 characters, so with "admin" still in
        // it only 11 of the typed ones would fit.
        user->clear();
        QTest::keyClicks(user, "abcdefghijklmnopqrstu");  // 21 characters typed
        QTest::keyClicks(password, "pw");
        dialog.GetDlgItemAs<QPushButton>(IDOK)->click();
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.userName, "abcdefghijklmnop");
    EXPECT_EQ(dialog.password, "pw");
    const QString format = UiTextByKey("UserNameAndPassword.IPAddressFormat");
    ASSERT_TRUE(format.contains("%s"));
    EXPECT_EQ(dialog.GetDlgItemAs<QLabel>(CConnectPassDialog::kAddressId)->text(),
              QString(format).replace("%s", "127.0.0.20"));
    EXPECT_EQ(dialog.windowTitle(), UiTextByKey("UserNameAndPassword.Title"));
}

TEST(ConnectPassDialog, SkipLeavesTheTextsUntouched)
{
    CConnectPassDialog dialog;
    dialog.userName = "operator";
    QTimer::singleShot(0, [&] {
        // Typed text stays in the edit field on Skip; the password member, checked after the run,
        // must remain empty.
        QTest::keyClicks(dialog.GetDlgItemAs<QLineEdit>(CConnectPassDialog::kPasswordEditId), "typed");
        EXPECT_EQ(dialog.GetDlgItemAs<QPushButton>(IDCANCEL)->text(), UiTextByKey("Word.Skip"));
        dialog.GetDlgItemAs<QPushButton>(IDCANCEL)->click();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.userName, "operator");
    EXPECT_TRUE(dialog.password.isEmpty());
}

TEST(NeedPasswordDialog, ListsTheAddressesSortedAsText)
{
    CNeedPasswordDialog dialog;
    for (const char* address : {"192.168.0.3", "192.168.0.20", "10.0.0.5", "192.168.0.100"}) {
        dialog.AddAddress(QString::fromLatin1(address));
    }
    QTimer::singleShot(0, [&] { dialog.GetDlgItemAs<QPushButton>(CNeedPasswordDialog::kOkId)->click(); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    QStringList lines;
    for (int i = 0; i < dialog.List()->count(); ++i) {
        lines << dialog.List()->item(i)->text();
    }
    // The order is by character, not by number: "100" precedes "20" because '1' sorts before '2',
    // and "20" precedes "3" likewise.
    EXPECT_EQ(lines, QStringList({"10.0.0.5", "192.168.0.100", "192.168.0.20", "192.168.0.3"}));
    EXPECT_EQ(dialog.List()->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_EQ(dialog.GetDlgItemAs<QLabel>(CNeedPasswordDialog::kMessageId)->text(),
              UiTextByKey("ConnectionSetting.GenericSearch.Message"));
}
