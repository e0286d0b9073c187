// The connection dialog driven as a user drives it, against a simulated wall on loopback (block
// 127.0.83.x): a LAN connect stand-in reaches each display, asks its model name through the
// command control and keeps the displays the tab's model-name check accepts.

#include "model/command/displaycommandmanager.h"
#include "model/displaycommandcontrol.h"
#include "sim/simdisplaywall.h"
#include "tests/view/common/userinput.h"
#include "tests/view/connection/connectteststandins.h"

#include <QPushButton>

namespace {

// Connects every display of the wall in turn, as the LAN connect does with its address list.
int ConnectWall(CSimDisplayWall& wall, ScriptedLanPanel& panel, int modelType)
{
    CDisplayDeviceManager& manager = GetDisplayDeviceManager();
    std::string refused;
    int connected = 0;
    for (size_t i = 0; i < wall.Count(); ++i) {
        std::unique_ptr<CDisplayDevice> device = manager.CreateDevice(modelType);
        ConnectionSettings settings;
        settings.SetLan(wall.Endpoint(i).Address(), wall.Endpoint(i).Port(), "", "", 500);
        if (device->OpenLan(settings) != 0) {
            continue;
        }
        std::string name;
        const int result = device->GetCommandControl()->GetModelName(device.get(), &name);
        if (result < 0 || !panel.IsAcceptedModelName(panel.TabModelType(), name.c_str())) {
            refused += wall.Endpoint(i).Address() + " (" + name + ")\n";
            device->Close();
            continue;
        }
        device->SetModelName(name);
        manager.AppendDevice(std::move(device));
        ++connected;
    }
    if (!refused.empty()) {
        panel.SetMessageText("Not added, another model:\n" + refused);
    }
    return connected;
}

}  // namespace

TEST_F(ConnectDialogTest, LanConnectStandInAgainstTheSimulatedWall)
{
    SimWallConfig config;
    config.modelType = 5;
    config.count = 2;
    config.firstAddress = "127.0.83.1";
    config.port = 0;
    config.udpPort = -1;
    CSimDisplayWall wall(config);
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;
    // The first display is a model-5 display ("OV-46PA"), the second one of another model.
    wall.Display(0).UpdateState([](SimDisplayState& s) {
        s.modelName = "46LFX";
        s.version = "V1.00 PA";
    });
    wall.Display(1).UpdateState([](SimDisplayState& s) {
        s.modelName = "55LFX";
        s.version = "V1.00 PS";
    });

    // As start-up does: the controllers of both generations behind the devices.
    ConnectDisplayCommands(GetDisplayDeviceManager());
    GetUserSettings().tarselModelType = 5;
    GetUserSettings().connectionType = 2;
    ConnectDialogUnderTest t;
    t.lan->script = [&](ScriptedLanPanel& panel, int modelType, QWidget*) {
        return ConnectWall(wall, panel, modelType);
    };
    t.dialog.show();
    ASSERT_EQ(t.dialog.SelectedConnectionTab(), CConnectSettingDialog::kTabLan);
    ASSERT_TRUE(quilvane::test::UserClick(t.dialog.GetDlgItemAs<QPushButton>(IDOK)));

    EXPECT_EQ(t.dialog.result(), IDOK);
    EXPECT_FALSE(t.dialog.isVisible());
    EXPECT_EQ(ModelType.load(), 5);
    EXPECT_EQ(ConnectionMode.load(), kConnectionModeLan);
    ASSERT_EQ(GetDisplayDeviceManager().GetDeviceCount(), 1);
    CDisplayDevice* device = GetDisplayDeviceManager().GetDeviceAt(0);
    EXPECT_EQ(device->GetIpAddressText(), "127.0.83.1");
    EXPECT_EQ(device->GetModelName(), "OV-46PA");
    ASSERT_EQ(t.boxes.shown.size(), 1u);
    EXPECT_EQ(t.boxes.shown[0].text, "Not added, another model:\n127.0.83.2 (OV-55PS)\n");
    // The simulated displays saw the model-name and version queries.
    EXPECT_FALSE(wall.Display(0).Received().empty());
    EXPECT_FALSE(wall.Display(1).Received().empty());
    device->Close();
    wall.Stop();
    DisconnectDisplayCommands();
}
