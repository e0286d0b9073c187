// The connection dialog driven as a user drives it, against a simulated wall on loopback (block
// 127.0.83.x): a LAN connect stand-in reaches each display, asks its model name through the
// command control and keeps the displays the tab's model-name check accepts.

#include "app/modelcatalog.h"
#include "model/command/displaycommandmanager.h"
#include "model/displaycommandcontrol.h"
#include "platform/clock.h"
#include "sim/simdisplaywall.h"
#include "tests/view/common/userinput.h"
#include "tests/view/connection/connectteststandins.h"
#include "view/connection/connectmodeltable.h"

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
        settings.SetLan(wall.Endpoint(i).Address(), wall.Endpoint(i).Port(), "", "", kDisplayReplyTimeoutMs);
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
    // The first display is what it plays, a model-5 display; the second one says it is another model.
    wall.Display(1).ReportModel("OV-55PS");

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
    EXPECT_EQ(device->GetModelName(), "OV-43PA");
    ASSERT_EQ(t.boxes.shown.size(), 1u);
    EXPECT_EQ(t.boxes.shown[0].text, "Not added, another model:\n127.0.83.2 (OV-55PS)\n");
    // The simulated displays saw the model-name and version queries.
    EXPECT_FALSE(wall.Display(0).Received().empty());
    EXPECT_FALSE(wall.Display(1).Received().empty());
    device->Close();
    wall.Stop();
    DisconnectDisplayCommands();
}

TEST_F(ConnectDialogTest, EveryModelTypeReadsAsTheFirstModelItsTypeLists)
{
    // First-generation commands are paced; the pauses pass at once on the fake clock.
    FakeClock clock;
    ScopedClock useClock(clock);
    ConnectDisplayCommands(GetDisplayDeviceManager());
    for (int type = kModelTypeFirst; type <= kModelTypeLast; ++type) {
        SCOPED_TRACE("model type " + std::to_string(type));
        ModelType = type;
        SimWallConfig config;
        config.modelType = type;
        config.firstAddress = "127.0.83." + std::to_string(100 + type);
        config.port = 0;
        config.udpPort = -1;
        CSimDisplayWall wall(config);
        std::string error;
        ASSERT_TRUE(wall.Start(error)) << error;
        std::unique_ptr<CDisplayDevice> device = GetDisplayDeviceManager().CreateDevice(type);
        ConnectionSettings settings;
        settings.SetLan(wall.Endpoint(0).Address(), wall.Endpoint(0).Port(), "", "", kDisplayReplyTimeoutMs);
        ASSERT_EQ(device->OpenLan(settings), 0);
        std::string name;
        ASSERT_GE(device->GetCommandControl()->GetModelName(device.get(), &name), 0);
        EXPECT_EQ(name, ListedModelNames(type).front());
        EXPECT_EQ(IsAcceptedModelNameFor(type, name.c_str()), 1) << name;
        std::string variant;
        ASSERT_GE(device->GetCommandControl()->GetDisplayId(device.get(), &variant), 0);
        const bool jVariant = type == 7 || type == 24 || type == 27;
        EXPECT_EQ(variant == "J", jVariant) << variant;

        // Told to, the display reports another model, which its type refuses.
        wall.Display(0).ReportModel(std::string(ListedModelNames(type == 4 ? 5 : 4).front()));
        ASSERT_GE(device->GetCommandControl()->GetModelName(device.get(), &name), 0);
        EXPECT_EQ(IsAcceptedModelNameFor(type, name.c_str()), 0) << name;
        device->Close();
        wall.Stop();
    }
    DisconnectDisplayCommands();
}
