// One simulated display used by the sender thread and a synchronous caller at once: a queued
// batch and the suspend list of the measurement support, both going through the program's
// command manager. The display must receive the batch whole, with nothing in between
// (loopback block 127.0.33.x).

#include "tests/model/command/pellartestsupport.h"

#include "control/textpicturecommands.h"
#include "model/command/displaycommandmanager.h"
#include "tests/model/command/simlantesting.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

constexpr int kBatchSize = 8;

std::string WireText(const std::vector<uint8_t>& wire) { return std::string(wire.begin(), wire.end()); }

bool IsBatchFrame(const std::string& wire) { return wire.find("PC:PIC") != std::string::npos; }

class SharedConnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_wall = ConnectToSimDisplay(m_device, "127.0.33.1", 5);
        ASSERT_TRUE(m_wall);
        m_device.SelectInput(GetInputFamilyBase(GetInputFamily()));
        m_device.SelectPictureMode(GetPictureModeFamilyBase(GetPictureModeFamily()));
        // What the suspend list switches off.
        m_device.SetEcoMode(1);
        m_device.SetPowerSave(1);
        m_device.SetNoSignalPowerOff(1);
        m_device.SetOnScreenDisplay(1);
        CCommandSendMgr& sender = GetDisplayCommandManager().GetSendMgr();
        ASSERT_EQ(sender.RegisterDisplay(&m_device), 0);
        sender.SelectDisplay(&m_device);
        ASSERT_EQ(sender.Start(), 0);
    }
    void TearDown() override
    {
        CCommandSendMgr& sender = GetDisplayCommandManager().GetSendMgr();
        sender.Stop();
        _CommandInfo record;
        while (sender.PopCompletedCommand(&record) == 0) {
        }
        sender.History().Clear();
        sender.ResetRegistrations();
        m_device.Close();
    }

    CommandInfoList Batch()
    {
        CommandInfoList batch;
        for (int value = 1; value <= kBatchSize; ++value) {
            _CommandInfo record;
            PrepareCommandInfo(record);
            int length = kCommandFrameCapacity;
            EXPECT_EQ(BuildSetContrastCommand(value, record.request.data(), &length), 0);
            record.requestLength = length;
            batch.push_back(record);
        }
        return batch;
    }

    ScopedModelType m_modelType{5};
    ScopedConnectionMode m_mode{kConnectionModeLan};
    std::unique_ptr<CSimDisplayWall> m_wall;
    CPellarDisplayDevice m_device{5, 31};
    CDisplayCommandControlPellarEx& m_control = theDisplayCommandControlPellar;
};

TEST_F(SharedConnection, SuspendListWaitsForTheQueuedBatch)
{
    CSimDisplay& display = m_wall->Display(0);
    // Slow replies keep the batch on the wire long enough for the suspend list to try to cut in.
    SimFault slow;
    slow.kind = SimFaultKind::Slow;
    slow.delayMs = 15;
    display.SetFault(slow);

    const CommandInfoList batch = Batch();
    ASSERT_EQ(GetDisplayCommandManager().QueueCommandList(&m_device, &batch), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const auto batchStarted = [&] {
        for (const auto& wire : display.Received()) {
            if (IsBatchFrame(WireText(wire)))
                return true;
        }
        return false;
    };
    while (!batchStarted() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(batchStarted());

    std::atomic<int> suspended{1};
    int switched = 0;
    std::thread measurement([&] { suspended = m_control.SuspendDisturbingFeatures(&m_device, &switched); });
    measurement.join();
    // The sender counts as busy until its completed records are taken (no completion thread here).
    CCommandSendMgr& sender = GetDisplayCommandManager().GetSendMgr();
    while (sender.IsSenderBusy() && std::chrono::steady_clock::now() < deadline) {
        _CommandInfo record;
        while (sender.PopCompletedCommand(&record) == 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    display.ClearFault();

    EXPECT_EQ(suspended.load(), 0);
    EXPECT_EQ(switched, 1);
    std::vector<std::string> texts;
    for (const auto& wire : display.Received())
        texts.push_back(WireText(wire));
    const auto first = std::find_if(texts.begin(), texts.end(), IsBatchFrame);
    const auto last = std::find_if(texts.rbegin(), texts.rend(), IsBatchFrame).base();
    ASSERT_NE(first, texts.end());
    // Every frame of the batch, and nothing of the suspend list between them.
    EXPECT_TRUE(std::all_of(first, last, IsBatchFrame));
    EXPECT_GE(std::count_if(first, last, [](const std::string& text) { return text.find("VPC:PIC") != std::string::npos; }),
              kBatchSize);
    EXPECT_NE(std::find_if(last, texts.end(), [](const std::string& text) { return text.find("SSU:") != std::string::npos; }),
              texts.end());
}

}  // namespace
