// How the main window calls a LAN display that has no name, against a simulated display on
// loopback (block 127.0.215.x) that reports none and has no ID over the LAN: its list line, the
// transfer group and the page header name it by its address, with no stray blank.

#include "tests/view/simwallwindowtest.h"
#include "view/common/checklistboxex.h"
#include "view/settings/subcontrolpanelbase.h"

#include <QGroupBox>
#include <QLabel>

#include <memory>

namespace {

class DisplayCaptionTest : public SimWallWindowTest {};

}  // namespace

TEST_F(DisplayCaptionTest, ADisplayWithoutANameOrIdIsCalledByItsAddress)
{
    StartWall(5, 1, "127.0.215.1", SimWallSetup{});
    ASSERT_EQ(GetDisplayDeviceManager().GetDeviceAt(0)->GetDisplayName().value_or(""), "");
    RecordingCommands commands;
    CMainFrame frame(commands);
    CMainControlPanel* panel = OpenWindow(frame);
    ASSERT_TRUE(ProcessEventsUntil([&] { return panel->DisplayList()->count() == 1; }));
    EXPECT_EQ(panel->DisplayList()->item(0)->text(), "127.0.215.1");
    auto* transfer = panel->GetDlgItemAs<QGroupBox>(CMainControlPanel::kTransferGroupId);
    EXPECT_TRUE(ProcessEventsUntil([&] { return transfer->title() == "Transfer to 127.0.215.1"; }))
        << transfer->title().toStdString();
    QLabel* header = frame.View()->SubControlPanel()->NameText();
    EXPECT_TRUE(ProcessEventsUntil([&] { return header->text() == "127.0.215.1"; })) << header->text().toStdString();
    frame.close();

    // The same display known by no name at all, then by a name.
    std::unique_ptr<CDisplayDevice> device = GetDisplayDeviceManager().CreateDevice(5);
    ConnectionSettings settings;
    settings.SetLan(m_wall->Endpoint(0).Address(), m_wall->Endpoint(0).Port(), "", "", kDisplayReplyTimeoutMs);
    ASSERT_EQ(device->OpenLan(settings), 0);
    EXPECT_EQ(CMainControlPanel::FormatDisplayListText(*device), "127.0.215.1");
    EXPECT_EQ(CMainControlPanel::DisplayCaption(*device), "127.0.215.1");
    device->SetDisplayName("North");
    EXPECT_EQ(CMainControlPanel::FormatDisplayListText(*device), " North (127.0.215.1)");
    EXPECT_EQ(CMainControlPanel::DisplayCaption(*device), "North");
    device->Close();
}
