#pragma once
// What the settings-page tests against a simulated wall share: a fixture that starts a wall of
// three LAN displays on loopback for one model type, opens a device for each, and opens a page of
// the real main window as its tab; the frames a simulated display received; the screenshot folder.

#include "app/displaycodes.h"
#include "app/modelcatalog.h"
#include "model/cachemanager.h"
#include "model/command/displaycommandmanager.h"
#include "model/pellardisplaydevice.h"
#include "sim/simdisplaywall.h"
#include "tests/view/mainwindowtestsupport.h"
#include "view/childview.h"
#include "view/mainframe.h"
#include "view/subcontrolpanelbase.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The requests display received that contain command.
inline std::vector<std::string> FramesWith(CSimDisplay& display, const std::string& command)
{
    std::vector<std::string> frames;
    for (const std::vector<uint8_t>& request : display.Received()) {
        std::string text(request.begin(), request.end());
        if (text.find(command) != std::string::npos) {
            frames.push_back(std::move(text));
        }
    }
    return frames;
}

// Screenshots go beside the test programs' folder, for a person to look at.
inline QString ScreenshotPath(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath() + "/..").absoluteFilePath(name);
}

// Chooses the item with that code as a user would.
inline void ChooseItem(QComboBox* combo, int code)
{
    const int index = combo->findData(QVariant::fromValue<qint64>(code));
    ASSERT_GE(index, 0) << code;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

class SettingsPageLoopbackTest : public MainWindowTest {
protected:
    void StartWall(int modelType, const char* firstAddress)
    {
        m_model.reset();  // the previous test type is given back first
        m_model = std::make_unique<ScopedModelType>(modelType);
        SimWallConfig config;
        config.modelType = modelType;
        config.count = 3;
        config.firstAddress = firstAddress;
        config.port = 0;
        config.udpPort = -1;
        m_wall = std::make_unique<CSimDisplayWall>(config);
        std::string error;
        ASSERT_TRUE(m_wall->Start(error)) << error;
        GetCacheManager();
        ConnectDisplayCommands(GetDisplayDeviceManager());
        CDisplayDeviceManager& devices = GetDisplayDeviceManager();
        for (size_t i = 0; i < m_wall->Count(); ++i) {
            std::unique_ptr<CDisplayDevice> device = devices.CreateDevice(modelType);
            ConnectionSettings settings;
            settings.SetLan(m_wall->Endpoint(i).Address(), m_wall->Endpoint(i).Port(), "", "", 1000);
            ASSERT_EQ(device->OpenLan(settings), 0);
            device->SetDisplayId(static_cast<int>(i) + 1);
            device->SelectInput(GetInputFamilyBase(GetInputFamily()));
            devices.AppendDevice(std::move(device));
        }
    }
    void TearDown() override
    {
        ClearDevices();
        if (m_wall) {
            m_wall->Stop();
        }
        MainWindowTest::TearDown();
    }

    // The main window up, the first display selected, the tab of the first page of type P shown;
    // then the events run until ready(page) holds.
    template <typename P>
    P& OpenPage(CMainFrame& frame, const std::function<bool(P&)>& ready = {})
    {
        frame.show();
        EXPECT_TRUE(ProcessEventsUntil([&] { return !m_wall->Display(0).Received().empty(); }));
        CSubControlPanelBase* sub = frame.View()->SubControlPanel();
        sub->messageBox = m_boxes.Box();
        for (size_t i = 0; i < sub->Pages().size(); ++i) {
            if (auto* page = dynamic_cast<P*>(sub->Pages()[i])) {
                sub->SelectTabAsUser(static_cast<int>(i));
                EXPECT_TRUE(ProcessEventsUntil([&] { return page->isVisible() && (!ready || ready(*page)); }));
                return *page;
            }
        }
        ADD_FAILURE() << "no such page";
        throw std::runtime_error("no page");
    }

    CPellarDisplayDevice& Device(int index)
    {
        return static_cast<CPellarDisplayDevice&>(*GetDisplayDeviceManager().GetDeviceAt(index));
    }

    ScopedConnectionMode m_lan{kConnectionModeLan};
    std::unique_ptr<ScopedModelType> m_model;
    std::unique_ptr<CSimDisplayWall> m_wall;
    ScriptedBoxes m_boxes;
};
