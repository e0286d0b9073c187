// The real main window against a simulated wall of six LAN displays on loopback (block
// 127.0.87.x): selecting a display re-selects its input on the wire, a refused command shows
// its line in the log view, Rename says where the name stops and Esc cancels it, and a
// screenshot of the window is taken for a person to look at.

#include "app/displaycodes.h"
#include "app/modelcatalog.h"
#include "model/cachemanager.h"
#include "model/command/displaycommandmanager.h"
#include "sim/simdisplaywall.h"
#include "tests/view/common/userinput.h"
#include "tests/view/simwallwindowtest.h"
#include "view/mainwindow/childview.h"
#include "view/common/dialogids.h"
#include "view/common/editex.h"
#include "view/common/renamedialog.h"
#include "view/common/checklistboxex.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/mainwindow/mainframe.h"
#include "view/mainwindow/messageedit.h"
#include "view/settings/subcontrolpanelbase.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

namespace {

constexpr int kModelType = 5;

// Whether the rename dialog was still open after Esc.
bool escStayedOpen = false;

bool Received(const CSimDisplay& display, const std::string& command)
{
    return CountReceived(display, command) > 0;
}

class MainWindowLoopbackTest : public SimWallWindowTest {
protected:
    void SetUp() override
    {
        SimWallWindowTest::SetUp();
        StartWall(kModelType, 6, "127.0.87.1");
    }

    ScopedModelType m_model{kModelType};
    ScopedConnectionMode m_lan{kConnectionModeLan};
};

}  // namespace

TEST_F(MainWindowLoopbackTest, SelectionReselectsTheInputAndARefusedCommandIsLogged)
{
    RecordingCommands commands;
    m_wall->Display(1).SetTextHandler("IMS", [](SimDisplayState&, const SimTextRequest&) {
        SimTextResult refused;
        refused.error = "ERR2";
        return refused;
    });
    CMainFrame frame(commands);
    frame.show();
    CMainControlPanel* panel = frame.View()->MainControlPanel();
    CMessageEdit* log = frame.View()->SubControlPanel()->LogView();
    ASSERT_EQ(frame.View()->SubControlPanel()->GetDlgItem(1033), log);

    // The first display is selected at start-up and gets its input again.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Received(m_wall->Display(0), "IMS"); }));
    const auto info = [&] { return panel->GetDlgItemAs<QPlainTextEdit>(CMainControlPanel::kInfoId)->toPlainText(); };
    ASSERT_TRUE(ProcessEventsUntil([&] { return info().contains("Model Name: OV-43PA"); })) << info().toStdString();
    // Over LAN the program learns no display ID and the simulator's displays carry no name: the
    // ID stays empty and the list shows the address alone.
    EXPECT_TRUE(info().contains(QRegularExpression("^Display ID: *$", QRegularExpression::MultilineOption)))
        << info().toStdString();
    EXPECT_EQ(panel->DisplayList()->item(0)->text(), "127.0.87.1");

    // The second refuses it: its line shows in the log view.
    commands.calls.clear();
    panel->DisplayList()->setCurrentRow(1);
    const auto refusedLine = [&] {
        for (const std::string& line : log->Lines().Lines()) {
            if (line.find(AddressShown(1)) != std::string::npos && line.find("ERR2") != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(ProcessEventsUntil(refusedLine)) << log->toPlainText().toStdString();
    EXPECT_TRUE(Received(m_wall->Display(1), "IMS"));
    EXPECT_NE(log->toPlainText().toStdString().find(AddressShown(1)), std::string::npos);
    ASSERT_GE(commands.calls.size(), 5U);
    EXPECT_EQ(commands.calls[2], "SelectDisplay " + std::to_string(GetDisplayDeviceManager().GetCurrentDevice()->GetSerialNumber()));

    // Back to the first display for the picture of the whole window.
    panel->DisplayList()->setCurrentRow(0);
    EXPECT_TRUE(quilvane::test::UserClick(panel->GetDlgItem(CMainControlPanel::kAllOnId)));
    ASSERT_TRUE(ProcessEventsUntil([&] { return info().contains("Model Name: OV-43PA"); }));
    SettleEvents();
    const QImage screenshot = frame.grab().toImage();
    EXPECT_GE(screenshot.width(), 1024);
    EXPECT_TRUE(screenshot.save(ScreenshotPath("main-window-wall.png")));
    frame.close();
}

TEST_F(MainWindowLoopbackTest, RenameSendsTheNameAndRebuildsTheLine)
{
    RecordingCommands commands;
    CMainFrame frame(commands);
    frame.show();
    CMainControlPanel* panel = frame.View()->MainControlPanel();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Received(m_wall->Display(0), "IMS"); }));
    QString shownName;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CRenameDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->currentDisplayName.has_value());
        shownName = *dialog->currentDisplayName;
        dialog->NameEdit()->setText("North");
        dialog->GetDlgItemAs<QPushButton>(IDOK)->click();
    });
    panel->GetDlgItemAs<QPushButton>(CMainControlPanel::kRenameId)->click();
    // The dialog offers the name the display reported: none.
    EXPECT_EQ(shownName, QString());
    EXPECT_TRUE(Received(m_wall->Display(0), "North"));
    EXPECT_EQ(GetDisplayDeviceManager().GetDeviceAt(0)->GetDisplayName(), "North");
    EXPECT_EQ(panel->DisplayList()->item(0)->text(), " North (127.0.87.1)");
    EXPECT_EQ(panel->GetDlgItemAs<QGroupBox>(CMainControlPanel::kTransferGroupId)->title(), "Transfer to North");
    frame.close();
}

// The name stops at the model's limit, and the dialog says so under the name; Esc closes the
// dialog as Cancel does: nothing goes to the display and the program keeps the name it had.
TEST_F(MainWindowLoopbackTest, RenameSaysWhereTheNameStopsAndEscCancels)
{
    RecordingCommands commands;
    CMainFrame frame(commands);
    frame.show();
    CMainControlPanel* panel = frame.View()->MainControlPanel();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Received(m_wall->Display(0), "IMS"); }));
    const QString line = panel->DisplayList()->item(0)->text();
    m_wall->Display(0).ClearReceived();
    QString typed;
    QString limit;
    bool limitShown = false;
    escStayedOpen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CRenameDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->NameEdit(), "NorthWing1");
        typed = dialog->NameEdit()->text();
        limit = dialog->LimitLabel()->text();
        limitShown = dialog->LimitLabel()->isVisible();
        QTest::keyClick(dialog->NameEdit(), Qt::Key_Escape);
        // A dialog Esc left open is told by the check below; Cancel ends it, so that the test goes on.
        QTimer::singleShot(0, [] {
            if (auto* open = qobject_cast<CRenameDialog*>(QApplication::activeModalWidget())) {
                escStayedOpen = true;
                open->GetDlgItemAs<QPushButton>(IDCANCEL)->click();
            }
        });
    });
    ASSERT_TRUE(quilvane::test::UserClick(panel->GetDlgItem(CMainControlPanel::kRenameId)));
    SettleEvents();
    EXPECT_EQ(typed, "NorthWin");
    EXPECT_EQ(limit, "At most 8 characters.");
    EXPECT_TRUE(limitShown);
    EXPECT_FALSE(escStayedOpen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(Received(m_wall->Display(0), "North"));
    EXPECT_EQ(GetDisplayDeviceManager().GetDeviceAt(0)->GetDisplayName().value_or(""), "");
    EXPECT_EQ(panel->DisplayList()->item(0)->text(), line);
    frame.close();
}
