#pragma once
// A wall of simulated displays on loopback with one opened device per display, for the window
// tests: each test names its own address block so that tests run side by side. Also the frames a
// simulated display received and the screenshot folder.

#include "app/displaycodes.h"
#include "app/modelcatalog.h"
#include "model/cachemanager.h"
#include "model/command/displaycommandmanager.h"
#include "model/displaydevicemanager.h"
#include "sim/simdisplaywall.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The requests display received that contain command.
inline std::vector<std::string> FramesWith(const CSimDisplay& display, const std::string& command)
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

// How many requests the display received that hold the text.
inline int CountReceived(const CSimDisplay& display, const std::string& text)
{
    return static_cast<int>(FramesWith(display, text).size());
}

// Screenshots go beside the test programs' folder, for a person to look at.
inline QString ScreenshotPath(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath() + "/..").absoluteFilePath(name);
}

// Runs the events for a moment, so that what was queued (refreshes, replies) is shown.
inline void SettleEvents()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// A screenshot of widget saved under that name beside the test programs' folder for a person to
// look at; a page narrower than 300 pixels was not laid out.
inline QImage SaveScreenshot(QWidget& widget, const QString& name)
{
    const QImage image = widget.grab().toImage();
    EXPECT_GT(image.width(), 300);
    EXPECT_TRUE(image.save(ScreenshotPath(name)));
    return image;
}

// What a wall's devices get beyond the defaults.
struct SimWallSetup {
    int replyTimeoutMs = 1000;
    // Names the devices "Wall-1", "Wall-2", ...
    bool nameDevices = false;
    // Runs for each display before its device is opened.
    std::function<void(size_t index, CSimDisplay& display)> prepare;
};

// Starts wall: count simulated displays of modelType from firstAddress on (any free port, no
// UDP); then one device per display is opened over loopback with display IDs 1, 2, ... and the
// first input of the model's family selected, and appended to the device manager. Call through
// ASSERT_NO_FATAL_FAILURE where the rest of the test needs the wall.
inline void StartSimWall(std::unique_ptr<CSimDisplayWall>& wall, int modelType, size_t count,
                         const std::string& firstAddress, const SimWallSetup& setup = {})
{
    SimWallConfig config;
    config.modelType = modelType;
    config.count = count;
    config.firstAddress = firstAddress;
    config.port = 0;
    config.udpPort = -1;
    wall = std::make_unique<CSimDisplayWall>(config);
    std::string error;
    ASSERT_TRUE(wall->Start(error)) << error;
    GetCacheManager();
    CDisplayDeviceManager& devices = GetDisplayDeviceManager();
    const int input = GetInputFamilyBase(GetInputFamily());
    for (size_t i = 0; i < count; ++i) {
        if (setup.prepare) {
            setup.prepare(i, wall->Display(i));
        }
        std::unique_ptr<CDisplayDevice> device = devices.CreateDevice(modelType);
        ConnectionSettings settings;
        settings.SetLan(wall->Endpoint(i).Address(), wall->Endpoint(i).Port(), "", "", setup.replyTimeoutMs);
        ASSERT_EQ(device->OpenLan(settings), 0);
        device->SetDisplayId(static_cast<int>(i) + 1);
        if (setup.nameDevices) {
            device->SetDisplayName("Wall-" + std::to_string(i + 1));
        }
        device->SelectInput(input);
        devices.AppendDevice(std::move(device));
    }
}

// One simulated display of modelType with ID 1 on an RS-232C chain behind a pseudo-terminal that
// COM comPort points at; the display commands bound to the device manager and the device opened
// on that port (reply time-out 500 ms) and appended to it. The caller unsets
// QUILVANE_COM<comPort> when it ends.
inline void StartSerialSimDisplay(std::unique_ptr<CSimDisplayWall>& wall, int modelType, int comPort)
{
    SimWallConfig config;
    config.modelType = modelType;
    config.lan = false;
    config.serial = true;
    wall = std::make_unique<CSimDisplayWall>(config);
    std::string error;
    ASSERT_TRUE(wall->Start(error)) << error;
    setenv(("QUILVANE_COM" + std::to_string(comPort)).c_str(), wall->Chain()->SlavePath().c_str(), 1);
    GetCacheManager();
    ConnectDisplayCommands(GetDisplayDeviceManager());
    std::unique_ptr<CDisplayDevice> device = GetDisplayDeviceManager().CreateDevice(modelType);
    ASSERT_EQ(device->OpenSerial(SerialPortSettings{comPort, 500}), 0);
    device->SetDisplayId(1);
    GetDisplayDeviceManager().AppendDevice(std::move(device));
}
