#pragma once
// A main-window fixture on a wall of simulated displays opened over loopback: each test names
// its own address block so that tests run side by side.

#include "app/displaycodes.h"
#include "app/modelcatalog.h"
#include "model/cachemanager.h"
#include "model/command/displaycommandmanager.h"
#include "sim/simdisplaywall.h"
#include "tests/view/mainwindowtestsupport.h"
#include "view/childview.h"
#include "view/maincontrolpanel.h"
#include "view/mainframe.h"
#include "view/messageedit.h"
#include "view/subcontrolpanelbase.h"

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

// How many requests the display received that hold the text.
inline int CountReceived(const CSimDisplay& display, const std::string& text)
{
    int count = 0;
    for (const std::vector<uint8_t>& request : display.Received()) {
        if (std::string(request.begin(), request.end()).find(text) != std::string::npos) {
            ++count;
        }
    }
    return count;
}

class SimWallWindowTest : public MainWindowTest {
protected:
    void TearDown() override
    {
        ClearDevices();
        if (m_wall) {
            m_wall->Stop();
        }
        MainWindowTest::TearDown();
    }

    // A wall of count simulated displays of one model type from firstAddress on, every device
    // opened over loopback with display IDs 1, 2, ...
    void StartWall(int modelType, size_t count, const std::string& firstAddress, int replyTimeoutMs = 1000)
    {
        ModelType.store(modelType);
        ConnectionMode.store(kConnectionModeLan);
        SimWallConfig config;
        config.modelType = modelType;
        config.count = count;
        config.firstAddress = firstAddress;
        config.port = 0;
        config.udpPort = -1;
        m_wall = std::make_unique<CSimDisplayWall>(config);
        std::string error;
        ASSERT_TRUE(m_wall->Start(error)) << error;
        GetCacheManager();
        ConnectDisplayCommands(GetDisplayDeviceManager());
        CDisplayDeviceManager& devices = GetDisplayDeviceManager();
        const int input = GetInputFamilyBase(GetInputFamily());
        for (size_t i = 0; i < count; ++i) {
            std::unique_ptr<CDisplayDevice> device = devices.CreateDevice(modelType);
            ConnectionSettings settings;
            settings.SetLan(m_wall->Endpoint(i).Address(), m_wall->Endpoint(i).Port(), "", "", replyTimeoutMs);
            ASSERT_EQ(device->OpenLan(settings), 0);
            device->SetDisplayId(static_cast<int>(i) + 1);
            device->SetDisplayName("Wall-" + std::to_string(i + 1));
            device->SelectInput(input);
            devices.AppendDevice(std::move(device));
        }
    }

    // Opens the window, waits for the first display's selection, checks every display and
    // forgets what the displays received so far.
    CMainControlPanel* OpenWindow(CMainFrame& frame)
    {
        frame.show();
        CMainControlPanel* panel = frame.View()->MainControlPanel();
        EXPECT_TRUE(ProcessEventsUntil([&] { return CountReceived(m_wall->Display(0), "IMS") > 0; }));
        panel->OnAllOn();
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        for (size_t i = 0; i < m_wall->Count(); ++i) {
            m_wall->Display(i).ClearReceived();
        }
        return panel;
    }

    static bool LogHas(CMainFrame& frame, const std::string& who, const std::string& what)
    {
        for (const std::string& line : frame.View()->SubControlPanel()->LogView()->Lines().Lines()) {
            if (line.find(who) != std::string::npos && line.find(what) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<CSimDisplayWall> m_wall;
};
