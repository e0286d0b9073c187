#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "app/appglobals.h"
#include "model/displaydevicemanager.h"
#include "model/pellardisplaydevice.h"

namespace {

// The UI thread and the completion thread work on one device at once: one inserts and clears
// input, picture and white-balance records while the other writes and reads through the current
// records. Without the device lock the clears free records the other thread is using, which the
// sanitizer build reports.
TEST(DeviceThreading, UiAndCompletionThreadsShareOneDeviceSafely)
{
    ScopedModelType model(5);
    CPellarDisplayDevice device(5, 0);
    constexpr int kRounds = 4000;
    std::latch start(2);
    std::atomic<int> seen{0};

    std::thread completion([&] {
        start.arrive_and_wait();
        for (int i = 0; i < kRounds; ++i) {
            device.SelectInput(400 + i % 8);
            device.SelectPictureMode(300 + i % 6);
            device.SetColorTemperature(256 + i % 10);
            device.SetGainR(i % 512);
            device.SetBrightness(i % 101);
            device.SetHorizontalPosition(i % 201 - 100);
            if (i % 97 == 0)
                device.ClearPictureSettings();
        }
    });

    start.arrive_and_wait();
    for (int i = 0; i < kRounds; ++i) {
        if (device.GetGainR().value_or(0) > 511 || device.GetBrightness().value_or(0) > 100)
            ADD_FAILURE() << "value out of range";
        device.IsPictureInfoIncomplete();
        device.HasAnySettings();
        {
            // A caller that keeps record pointers holds the lock while it uses them.
            const auto lock = device.Lock();
            if (const PictureAdjustment* input = device.GetCurrentInput()) {
                for (const PictureSetting& setting : input->pictureSettings)
                    seen += setting.code >= 300 ? 1 : 0;
            }
        }
        if (i % 53 == 0)
            device.ClearAllSettings();
        if (i % 1000 == 0)
            device.SetVirtualDefaults();
        device.SelectInput(407 - i % 8);
        device.SetDotClock(i % 11 - 5);
    }
    completion.join();
    EXPECT_GT(seen.load(), 0);
    EXPECT_LE(device.GetInputCount(), 8);
}

// The completion thread looks devices up by serial number while the UI thread adds and deletes.
TEST(DeviceThreading, LookupsRunWhileTheListChanges)
{
    ScopedModelType model(5);
    CDisplayDeviceManager manager;
    constexpr int kRounds = 2000;
    std::latch start(2);

    std::thread completion([&] {
        start.arrive_and_wait();
        for (int i = 0; i < kRounds; ++i) {
            manager.FindDeviceBySerial(i % 50);
            manager.GetDevicePosition(i % 50);
        }
    });

    start.arrive_and_wait();
    for (int i = 0; i < kRounds; ++i) {
        CDisplayDevice* device = manager.AppendDevice(manager.CreateDevice(5));
        if (i % 2 == 0)
            manager.DeleteDevice(device);
    }
    completion.join();
    EXPECT_EQ(manager.GetDeviceCount(), kRounds / 2);
}

}  // namespace
