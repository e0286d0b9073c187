// The display command manager: synchronous sends, queued batches and the completion thread that
// applies them to the current display, with recording command controls. Queued failures come
// from the simulated display over loopback TCP (block 127.0.32.x).

#include "app/appglobals.h"
#include "app/displaycodes.h"
#include "app/modelcatalog.h"
#include "app/pendrelhelper.h"
#include "platform/programfolder.h"
#include "tests/platform/tempfolder.h"
#include "control/commandresult.h"
#include "app/messagemanager.h"
#include "model/command/commandlogdescriber.h"
#include "model/command/displaycommandcontrolorvelex.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/command/displaycommandmanager.h"
#include "model/displaydevicemanager.h"
#include "model/orveldisplaydevice.h"
#include "model/pellardisplaydevice.h"
#include "platform/hresult.h"
#include "sim/simdisplaywall.h"
#include "tests/model/fakecontrols.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Puts the text between the start and end bytes and counts both, so "VDO:1" gives a requestLength
// of 7. The tests that look for a history entry pass an undoFlag of 0.
_CommandInfo Record(const std::string& text, int undoFlag = 1)
{
    _CommandInfo record;
    const std::string frame = "\x02" + text + "\x03";
    std::copy(frame.begin(), frame.end(), record.request.begin());
    record.requestLength = static_cast<int>(frame.size());
    record.undoFlag = undoFlag;
    return record;
}

// The reverse of Record: drops the first and the last byte, so requestLength must be at least 2.
std::string RequestText(const _CommandInfo& record)
{
    return std::string(record.request.begin() + 1, record.request.begin() + record.requestLength - 1);
}

// A second-generation display on RS-232C whose transport is a script of results.
class ScriptedDevice : public CPellarDisplayDevice {
public:
    ScriptedDevice() : CPellarDisplayDevice(4, 1) {}
    // The trace test expects SERIAL as the first field of its lines.
    bool IsSerial() const override { return true; }
    // Answers with the request itself, as a display answers a set command.
    int SendCommand(const uint8_t* request, int length, uint8_t* reply, int* replyLength) override
    {
        // Keeps the request without its two frame bytes, so that the tests can compare it with the
        // text given to Record.
        sent.emplace_back(reinterpret_cast<const char*>(request) + 1, static_cast<size_t>(length - 2));
        std::copy(request, request + length, reply);
        *replyLength = length;
        // The script is used up from the front, one result a send; once it is empty every send
        // succeeds. The reply is filled in even when the result is a failure.
        const int result = results.empty() ? 0 : results.front();
        if (!results.empty()) {
            results.erase(results.begin());
        }
        return result;
    }
    std::vector<std::string> sent;
    std::vector<int> results;
};

// Filled by callbacks on worker threads, hence the lock. The device pointers are there to be
// compared, not to be followed.
struct Applied {
    std::mutex lock;
    std::vector<std::string> requests;
    std::vector<CDisplayDevice*> devices;
    std::vector<std::pair<int, int>> logged;  // serial number, result
};

// The completion callback. The context must be the Applied handed to StartCompletionThread and has
// to live until that thread has stopped.
void RecordApplied(void* context, const _CommandInfo& record, CDisplayDevice* device)
{
    auto* applied = static_cast<Applied*>(context);
    std::lock_guard lock(applied->lock);
    applied->requests.push_back(RequestText(record));
    applied->devices.push_back(device);
}

// The recording control, safe to call from the queueing and the completion thread at once.
class SharedFakeControl : public FakeCommandControl {
public:
    int CheckCommandInfo(_CommandInfo* record) override
    {
        std::lock_guard lock(m_lock);
        return FakeCommandControl::CheckCommandInfo(record);
    }
    int ApplyCommandInfo(CDisplayDevice* device, const _CommandInfo& record) override
    {
        std::lock_guard lock(m_lock);
        return FakeCommandControl::ApplyCommandInfo(device, record);
    }
    // Takes the lock itself, and std::mutex is not recursive, so it must not be called from inside
    // one of the overrides.
    int CountOf(const std::string& name)
    {
        std::lock_guard lock(m_lock);
        return Count(name);
    }

private:
    std::mutex m_lock;
};

class CompletionThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registration is global and the fakes are members of the fixture, so TearDown has to
        // clear it before they are destroyed.
        SetGenerationCommandControls(&m_orvelControl, &m_pellarControl);
        // Serial number 7 is what the logger reports for a failed record of this display.
        auto device = std::make_unique<CPellarDisplayDevice>(4, 7);
        // Taken before the move hands the ownership to m_devices; it gives the tests the Pellar
        // setters and getters that the base pointer lacks.
        m_pellar = device.get();
        m_device = m_devices.AppendDevice(std::move(device));
        m_devices.SetCurrentDevice(m_device);
        m_manager.SetDeviceManager(&m_devices);
        // Takes the place of the real log: a failed record ends in m_applied.logged as serial
        // number and result. The lock is needed because the call may come from a worker thread.
        m_manager.SetCommandLogger([this](int serialNumber, const _CommandInfo& record) {
            std::lock_guard lock(m_applied.lock);
            m_applied.logged.emplace_back(serialNumber, record.result);
        });
    }
    void TearDown() override
    {
        // The completion thread goes first, because its stop waits for queued batches that only a
        // running sender can finish. The controls are cleared last, when no thread can call them
        // any more. Tests that have stopped both already run through this a second time.
        m_manager.StopCompletionThread();
        m_manager.GetSendMgr().Stop();
        m_manager.GetSendMgr().ResetRegistrations();
        SetGenerationCommandControls(nullptr, nullptr);
    }
    void Register()
    {
        ASSERT_EQ(m_manager.GetSendMgr().RegisterDisplay(m_device), 0);
    }
    // Starts a simulated display and connects m_device to it. The model type has to agree with the
    // ScopedModelType in force, so a test that changes one passes the other.
    void OpenOnSimulator(const std::string& address, int modelType = 4)
    {
        SimWallConfig config;
        config.modelType = modelType;
        config.firstAddress = address;
        // With port 0 the system picks a free port. The real number is known only after Start,
        // which is why the connection asks the wall's endpoint for it.
        config.port = 0;
        config.udpPort = -1;
        m_wall = std::make_unique<CSimDisplayWall>(config);
        std::string error;
        ASSERT_TRUE(m_wall->Start(error)) << error;
        ConnectionSettings settings;
        settings.SetLan(address, m_wall->Endpoint(0).Port(), "", "", 2000);
        ASSERT_EQ(m_device->OpenLan(settings), 0);
    }

    // Members are destroyed in reverse order: the manager goes first, while the devices, the
    // record lists and the controls it refers to still exist, and the model type is restored last.
    ScopedModelType m_modelType{4};
    SharedFakeControl m_orvelControl;
    SharedFakeControl m_pellarControl;
    std::unique_ptr<CSimDisplayWall> m_wall;
    CDisplayDeviceManager m_devices;
    CDisplayDevice* m_device = nullptr;
    CPellarDisplayDevice* m_pellar = nullptr;
    Applied m_applied;
    CDisplayCommandManager m_manager;
};

}  // namespace

TEST_F(CompletionThread, AppliesEachSuccessOnceAndLogsEachFailureOnce)
{
    OpenOnSimulator("127.0.32.1");
    Register();
    ASSERT_EQ(m_manager.GetSendMgr().Start(), 0);
    ASSERT_EQ(m_manager.StartCompletionThread(RecordApplied, &m_applied), 0);
    // The simulated display refuses the middle record. The failure does not end a queued batch:
    // VDO:2 is still sent and applied, whereas SendCommandList stops at its first failure.
    const CommandInfoList batch = {Record("VDO:1"), Record("XYZ:1"), Record("VDO:2")};
    ASSERT_EQ(m_manager.QueueCommandList(m_device, &batch), 0);
    // Stopping waits until the whole batch has been applied.
    EXPECT_EQ(m_manager.StopCompletionThread(), 0);
    EXPECT_FALSE(m_manager.IsCompletionThreadRunning());
    EXPECT_EQ(m_manager.GetIdleFlag(), 1);

    EXPECT_EQ(m_pellarControl.CountOf("ApplyCommandInfo"), 2);
    // Every record's key is checked when it is queued, and again before it is applied (the
    // completion thread may already be applying when the queue call returns).
    EXPECT_EQ(m_pellarControl.CountOf("CheckCommandInfo"), 3 + 2);
    EXPECT_EQ(m_orvelControl.CountOf("ApplyCommandInfo"), 0);
    EXPECT_EQ(m_applied.requests, (std::vector<std::string>{"VDO:1", "VDO:2"}));
    EXPECT_EQ(m_applied.devices, (std::vector<CDisplayDevice*>{m_device, m_device}));
    // The refused record reaches the logger only, under the display's serial number; neither the
    // control nor the callback sees it.
    EXPECT_EQ(m_applied.logged, (std::vector<std::pair<int, int>>{{7, kCommandErr1}}));
}

TEST_F(CompletionThread, QueuedSettingReachesDisplayCacheAndHistory)
{
    ScopedModelType model(5);
    // The real control replaces the fake, which only records its calls, since this test needs the
    // value written into the device. The manager is given it as well.
    SetGenerationCommandControls(nullptr, &theDisplayCommandControlPellar);
    m_manager.SetCommandControls(nullptr, &theDisplayCommandControlPellar);
    OpenOnSimulator("127.0.32.2", 5);
    // Input and picture mode are selected first, so that the value set below and the one read at
    // the end belong to the same selection.
    m_device->SelectInput(GetInputFamilyBase(GetInputFamily()));
    m_device->SelectPictureMode(GetPictureModeFamilyBase(GetPictureModeFamily()));
    // A cached value that differs from both the new 40 and the display's 50 shows where each later
    // value comes from.
    m_pellar->SetBackLight(70);
    Register();
    ASSERT_EQ(m_manager.GetSendMgr().Start(), 0);
    ASSERT_EQ(m_manager.StartCompletionThread(RecordApplied, &m_applied), 0);
    const CommandInfoList batch = {Record("VPC:BLT040", 0)};
    ASSERT_EQ(m_manager.QueueCommandList(m_device, &batch), 0);
    ASSERT_EQ(m_manager.StopCompletionThread(), 0);
    // The history entry is stored after the record has been handed on, so a stopped completion
    // thread does not prove it is there. Stopping the sender too settles it before the position is
    // read.
    ASSERT_EQ(m_manager.GetSendMgr().Stop(), 0);

    EXPECT_EQ(m_pellar->GetBackLight(), 40);
    EXPECT_EQ(m_applied.requests, std::vector<std::string>{"VPC:BLT040"});
    EXPECT_EQ(m_wall->Display(0).State().values["QPC:BLT"], "040");
    EXPECT_EQ(m_manager.GetSendMgr().History().GetPosition(), 1);
    std::vector<_CommandInfo> records;
    // Undo sends 050, not the 70 the device held before the batch: the old value is not taken from
    // the device's cache.
    EXPECT_EQ(m_manager.GetSendMgr().Undo(&records), 0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(RequestText(records[0]), "VPC:BLT050");
    EXPECT_EQ(m_wall->Display(0).State().values["QPC:BLT"], "050");
}

TEST_F(CompletionThread, PausedThreadTakesNoRecords)
{
    OpenOnSimulator("127.0.32.3");
    Register();
    ASSERT_EQ(m_manager.GetSendMgr().Start(), 0);
    ASSERT_EQ(m_manager.StartCompletionThread(RecordApplied, &m_applied), 0);
    // Paused before the batch is queued; the other way round the thread could take the record
    // first.
    m_manager.SetPauseFlag(1);
    const CommandInfoList batch = {Record("VPC:BLT040", 0)};
    ASSERT_EQ(m_manager.QueueCommandList(m_device, &batch), 0);
    // The history entry is stored after the completed record has been handed on.
    CCommandSendMgr& sender = m_manager.GetSendMgr();
    // Waits at least 10 seconds (10000 sleeps of 1 ms) before giving up; the assertion after the
    // loop tells a timeout from success.
    for (int i = 0; i < 10000 && sender.History().GetPosition() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(sender.History().GetPosition(), 1);
    // The command has been sent and stored by now, so an empty list shows the record waiting for
    // the completion thread and not for the sender.
    EXPECT_TRUE(m_applied.requests.empty());
    m_manager.SetPauseFlag(0);
    EXPECT_EQ(m_manager.StopCompletionThread(), 0);
    EXPECT_EQ(m_applied.requests, std::vector<std::string>{"VPC:BLT040"});
}

TEST_F(CompletionThread, StopWaitsForEveryQueuedBatch)
{
    // Offline, the records complete with success and no display is needed: all 30 are applied and
    // nothing is logged.
    ScopedConnectionMode offline(kConnectionModeOffline);
    Register();
    ASSERT_EQ(m_manager.GetSendMgr().Start(), 0);
    ASSERT_EQ(m_manager.StartCompletionThread(RecordApplied, &m_applied), 0);
    CommandInfoList batch;
    for (int i = 0; i < 10; ++i) {
        batch.push_back(Record("VDO:" + std::to_string(i)));
    }
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(m_manager.QueueCommandList(m_device, &batch), 0);
    }
    EXPECT_EQ(m_manager.GetIdleFlag(), 0);
    // The stop has to wait for three batches of ten, not just for the one in work. The last record
    // applied is then the tenth of the third batch, VDO:9.
    EXPECT_EQ(m_manager.StopCompletionThread(), 0);
    EXPECT_EQ(m_applied.requests.size(), 30u);
    EXPECT_EQ(m_applied.requests.back(), "VDO:9");
    EXPECT_EQ(m_pellarControl.CountOf("ApplyCommandInfo"), 30);
    EXPECT_TRUE(m_applied.logged.empty());
}

// With the sender stopped nothing will ever complete the batch, so it must not count as work in
// progress. Otherwise WaitUntilIdle would use up its 5000 and return false.
TEST_F(CompletionThread, IdleWithTheSenderStoppedAndNoRecords)
{
    Register();
    const CommandInfoList batch = {Record("VDO:1")};
    ASSERT_EQ(m_manager.QueueCommandList(m_device, &batch), 0);
    EXPECT_EQ(m_manager.GetIdleFlag(), 1);
    ASSERT_EQ(m_manager.StartCompletionThread(RecordApplied, &m_applied), 0);
    ASSERT_EQ(m_manager.QueueCommandList(m_device, &batch), 0);
    EXPECT_TRUE(m_manager.WaitUntilIdle(5000));
    EXPECT_EQ(m_manager.GetIdleFlag(), 1);
    EXPECT_TRUE(m_applied.requests.empty());
}

// A start while the thread runs returns 0 like the first but changes neither callback nor context.
// A caller therefore cannot redirect the records without stopping the thread.
TEST_F(CompletionThread, SecondStartKeepsTheFirstCallback)
{
    ScopedConnectionMode offline(kConnectionModeOffline);
    Register();
    Applied other;
    ASSERT_EQ(m_manager.GetSendMgr().Start(), 0);
    ASSERT_EQ(m_manager.StartCompletionThread(RecordApplied, &m_applied), 0);
    ASSERT_EQ(m_manager.StartCompletionThread(RecordApplied, &other), 0);
    const CommandInfoList batch = {Record("VDO:1")};
    ASSERT_EQ(m_manager.QueueCommandList(m_device, &batch), 0);
    m_manager.StopCompletionThread();
    EXPECT_EQ(m_applied.requests.size(), 1u);
    EXPECT_TRUE(other.requests.empty());
}

TEST_F(CompletionThread, RecordWithoutCurrentDisplayIsDropped)
{
    ScopedConnectionMode offline(kConnectionModeOffline);
    Register();
    // Records are applied to the display that is current when they complete, not to the one they
    // were queued for. The batch is still queued for m_device, which stays registered, so the
    // sender does its part as usual.
    m_devices.SetCurrentDevice(nullptr);
    ASSERT_EQ(m_manager.GetSendMgr().Start(), 0);
    ASSERT_EQ(m_manager.StartCompletionThread(RecordApplied, &m_applied), 0);
    const CommandInfoList batch = {Record("VDO:1")};
    ASSERT_EQ(m_manager.QueueCommandList(m_device, &batch), 0);
    m_manager.StopCompletionThread();
    // Without a current display neither the callback nor the control is called, and the stop still
    // ends because the record counts as done.
    EXPECT_TRUE(m_applied.requests.empty());
    EXPECT_EQ(m_pellarControl.CountOf("ApplyCommandInfo"), 0);
}

TEST_F(CompletionThread, RepeatedStartQueueAndStopLeavesNothingBehind)
{
    ScopedConnectionMode offline(kConnectionModeOffline);
    Register();
    const CommandInfoList batch = {Record("VDO:1"), Record("VDO:2")};
    // The same manager is started and stopped again and again, so a flag or record left by one
    // round would show in the next.
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(m_manager.GetSendMgr().Start(), 0);
        ASSERT_EQ(m_manager.StartCompletionThread(RecordApplied, &m_applied), 0);
        ASSERT_EQ(m_manager.QueueCommandList(m_device, &batch), 0);
        ASSERT_EQ(m_manager.QueueCommandList(m_device, &batch), 0);
        ASSERT_EQ(m_manager.StopCompletionThread(), 0);
        ASSERT_EQ(m_manager.GetSendMgr().Stop(), 0);
    }
    // 20 rounds of two batches with two records each make 80. Fewer would mean that a stop lost
    // records, more that some were applied twice.
    EXPECT_EQ(m_applied.requests.size(), 80u);
}

// Stopping must end even when the thread was paused with a batch queued: the wait for idle
// needs the paused thread to take the records. Run on its own thread so that a stop that hangs
// fails the test instead of hanging it.
TEST_F(CompletionThread, StopEndsWhilePausedWithABatchQueued)
{
    ScopedConnectionMode offline(kConnectionModeOffline);
    Register();
    ASSERT_EQ(m_manager.GetSendMgr().Start(), 0);
    ASSERT_EQ(m_manager.StartCompletionThread(RecordApplied, &m_applied), 0);
    m_manager.SetPauseFlag(1);
    const CommandInfoList batch = {Record("VDO:1")};
    ASSERT_EQ(m_manager.QueueCommandList(m_device, &batch), 0);
    // The promise carries the result of the stop to this thread, where wait_for can put a limit on
    // the waiting.
    std::promise<int> stopped;
    std::future<int> result = stopped.get_future();
    std::thread stopper([&] { stopped.set_value(m_manager.StopCompletionThread()); });
    const bool ended = result.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!ended) {
        m_manager.SetPauseFlag(0);  // lets the hung stop finish so that the test can end
    }
    // Cannot block for good: either the stop has ended or the pause was just lifted. A std::thread
    // must be joined before it is destroyed.
    stopper.join();
    EXPECT_TRUE(ended) << "StopCompletionThread did not end while paused";
    EXPECT_EQ(result.get(), 0);
    EXPECT_FALSE(m_manager.IsCompletionThreadRunning());
    std::lock_guard lock(m_applied.lock);
    EXPECT_EQ(m_applied.requests, std::vector<std::string>{"VDO:1"});
}

namespace {

// Works with the device it is handed the way the main panel's callback does.
void TouchApplied(void* context, const _CommandInfo&, CDisplayDevice* device)
{
    // The name and the serial number are read under the device's own lock, which makes the
    // callback touch the device's memory. The context is an atomic counter here, not an Applied,
    // and must match what was passed to StartCompletionThread.
    const auto lock = device->Lock();
    if (device->GetDisplayName().has_value() || device->GetSerialNumber() >= 0) {
        ++*static_cast<std::atomic<int>*>(context);
    }
}

}  // namespace

// The UI thread deletes the current display while the completion thread applies records to it:
// the device must outlive the thread's use of it (the sanitizer builds report a use after free
// otherwise).
TEST_F(CompletionThread, DeletingTheCurrentDisplayWhileApplyingIsSafe)
{
    ScopedConnectionMode offline(kConnectionModeOffline);
    Register();
    std::atomic<int> applied{0};
    ASSERT_EQ(m_manager.GetSendMgr().Start(), 0);
    ASSERT_EQ(m_manager.StartCompletionThread(TouchApplied, &applied), 0);
    CommandInfoList batch;
    for (int i = 0; i < 8; ++i) {
        batch.push_back(Record("VDO:" + std::to_string(i)));
    }
    // Takes the fixture's display out of the current place, so that the loop deletes only displays
    // of its own and m_device stays valid.
    CDisplayDevice* current = m_devices.AppendDevice(m_devices.CreateDevice(4));
    m_devices.SetCurrentDevice(current);
    for (int round = 0; round < 150; ++round) {
        // Made while the old display still exists, so it cannot be given the same address and hide
        // a use of the deleted one.
        CDisplayDevice* next = m_devices.AppendDevice(m_devices.CreateDevice(4));
        ASSERT_NE(next, nullptr);
        const int before = applied;
        ASSERT_EQ(m_manager.QueueCommandList(current, &batch), 0);
        // Delete while the thread is in the middle of the batch.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Waits for at least one more callback, so that the delete falls while records are being
        // applied. The time limit keeps a missing callback from hanging the test.
        while (applied == before && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
        }
        // Deleted while it is still the manager's current display, the one the thread may be
        // working with; the next one takes its place only afterwards.
        ASSERT_TRUE(m_devices.DeleteDevice(current));
        m_devices.SetCurrentDevice(next);
        current = next;
    }
    EXPECT_EQ(m_manager.StopCompletionThread(), 0);
    // The exact count depends on timing, because records that find no current display are dropped.
    EXPECT_GT(applied.load(), 0);
}

// The command log names the display of a failed record on whatever thread saw the failure,
// while the UI thread deletes displays.
TEST(DeviceLifetime, LogLookupOutlivesDeletingTheDisplay)
{
    ScopedModelType model(4);
    CDisplayDeviceManager devices;
    CMessageManager log;
    InstallCommandResultLog(log, devices);
    constexpr int kRounds = 3000;
    std::atomic<bool> done{false};
    std::thread logger([&] {
        // Goes round all serial numbers below kRounds until told to stop, so lookups meet displays
        // that exist, are being deleted or are already gone.
        for (int serial = 0; !done; serial = (serial + 1) % kRounds) {
            log.LogText(serial, "failed");
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        CDisplayDevice* device = devices.AppendDevice(devices.CreateDevice(4));
        ASSERT_NE(device, nullptr);
        device->SetDisplayName("Display " + std::to_string(i));
        // Every second display is deleted and the others stay, which leaves 1500 of 3000 for the
        // count at the end.
        if (i % 2 == 0) {
            devices.DeleteDevice(device);
        }
    }
    // Must come before the join, since the logger loops until it sees the flag.
    done = true;
    logger.join();
    EXPECT_EQ(devices.GetDeviceCount(), kRounds / 2);
}

TEST(DisplayCommandManager, ApplyGoesToTheControlOfTheCurrentGeneration)
{
    ScopedFakeControls controls;
    CDisplayCommandManager manager;
    struct Case {
        int modelType;
        FakeCommandControl* expected;
    };
    // The device is a Pellar one in both cases, so the choice can follow only the wall's model
    // type: 4 goes to the Pellar control, 3 to the Orvel one.
    const Case cases[] = {{4, &controls.pellarCommands}, {3, &controls.orvelCommands}};
    for (const Case& c : cases) {
        ScopedModelType model(c.modelType);
        CPellarDisplayDevice device(4, 1);
        _CommandInfo record = Record("VDO:1");
        // The count is compared with the one before the call, so calls made earlier on the same
        // fake do not matter.
        const int before = c.expected->Count("ApplyCommandInfo");
        EXPECT_EQ(manager.ApplyCompletedCommand(&device, record), 0);
        EXPECT_EQ(c.expected->Count("ApplyCommandInfo"), before + 1) << c.modelType;
    }
    // Controls the manager was given win over the registered ones.
    FakeCommandControl own;
    manager.SetCommandControls(nullptr, &own);
    ScopedModelType model(4);
    CPellarDisplayDevice device(4, 1);
    _CommandInfo record = Record("VDO:1");
    manager.ApplyCompletedCommand(&device, record);
    EXPECT_EQ(own.Count("ApplyCommandInfo"), 1);
    // A null device is refused with E_POINTER before a control is asked.
    EXPECT_EQ(manager.ApplyCompletedCommand(nullptr, record), static_cast<int>(E_POINTER));
}

TEST(DisplayCommandManager, SendCommandListStopsAtTheFirstFailure)
{
    ScopedModelType model(4);
    CDisplayCommandManager manager;
    ScriptedDevice device;
    // The third result is never used: the list ends at the timeout, so the device sees two
    // requests.
    device.results = {0, kCommandTimeout, 0};
    CommandInfoList list = {Record("VPC:BLT050", 0), Record("VPC:COL040", 0), Record("VPC:TIN030", 0)};
    EXPECT_EQ(manager.SendCommandList(&list, &device), kCommandTimeout);
    EXPECT_EQ(device.sent, (std::vector<std::string>{"VPC:BLT050", "VPC:COL040"}));
    EXPECT_EQ(list[0].result, 0);
    EXPECT_EQ(list[1].result, kCommandTimeout);
    // This 0 is the value a new record starts with, not a success. A caller has to go by the
    // returned result to know which records were sent.
    EXPECT_EQ(list[2].result, 0);

    CommandInfoList empty;
    // An empty list is a success with nothing sent; a null list or device is an error.
    EXPECT_EQ(manager.SendCommandList(&empty, &device), 0);
    EXPECT_EQ(manager.SendCommandList(nullptr, &device), static_cast<int>(E_POINTER));
    EXPECT_EQ(manager.SendCommandList(&list, nullptr), static_cast<int>(E_POINTER));
    EXPECT_EQ(manager.SendCommand(&list[0], nullptr, true), static_cast<int>(E_POINTER));
    EXPECT_EQ(manager.QueueCommandList(nullptr, &list), static_cast<int>(E_POINTER));
    EXPECT_EQ(manager.QueueCommandList(&device, nullptr), static_cast<int>(E_POINTER));
    // Still the two requests of the first list: neither the empty list nor a call with a null
    // argument sent anything.
    EXPECT_EQ(device.sent.size(), 2u);

    _CommandInfo single = Record("VPC:BLT060", 0);
    // Replaces the 0 left over from the first script, which would otherwise answer this send.
    device.results = {kCommandErr3};
    EXPECT_EQ(manager.SendCommand(&single, &device, true), kCommandErr3);
    EXPECT_EQ(single.result, kCommandErr3);
}

TEST(DisplayCommandManager, TracesRequestAndReplyOfRegisteredDisplays)
{
    ScopedModelType model(4);
    TempFolder folder;
    CPendrelHelper& helper = GetPendrelHelper();
    ASSERT_TRUE(helper.LoadFromFolder(GetProgramFolder(), "libqv_test_pendrel.so"));
    ASSERT_TRUE(helper.StartLogger(folder.Path()));
    CDisplayCommandManager manager;
    ScriptedDevice device;
    device.SetDisplayId(3);
    _CommandInfo text = Record("PON", 0);
    manager.SendCommand(&text, &device, true);  // not registered: no line
    ASSERT_EQ(manager.GetSendMgr().RegisterDisplay(&device), 0);
    manager.SendCommand(&text, &device, true);
    _CommandInfo binary;
    // This frame does not begin with the start byte of a text command, and the trace writes it as
    // hexadecimal digits, where text appears as it is.
    const Bytes frame = {0xA6, 0x01, 0x00, 0x00, 0x00, 0x03, 0x01, 0x19, 0xBC};
    std::copy(frame.begin(), frame.end(), binary.request.begin());
    binary.requestLength = static_cast<int>(frame.size());
    manager.SendCommand(&binary, &device, true);
    manager.GetSendMgr().ResetRegistrations();
    // The logger is released before its file is read below.
    helper.Release();

    // The fields up to the source file name; the line number is left out.
    std::vector<std::string> lines;
    std::istringstream log(TempFolder::ReadFile(folder / "trace.log"));
    for (std::string line; std::getline(log, line);) {
        // Cuts at the last separator, which drops the line number, so moving code in the manager
        // does not break the test.
        lines.push_back(line.substr(0, line.rfind('|')));
    }
    const std::string head = "SERIAL|3|4|" + GetModelTypeName(4) + "|";
    // Each send gives two lines, 1 for the request and 2 for the reply. They hold the same bytes
    // because ScriptedDevice answers with the request itself.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         head + "1|\x02PON\x03|displaycommandmanager.cpp",
                         head + "2|\x02PON\x03|displaycommandmanager.cpp",
                         head + "1|A6010000000301" "19BC|displaycommandmanager.cpp",
                         head + "2|A6010000000301" "19BC|displaycommandmanager.cpp",
                     }));
}

TEST(DisplayCommandSetup, ConnectGivesDevicesTheirGenerationsControlAndDisconnectStopsTheThreads)
{
    CDisplayDeviceManager devices;
    ConnectDisplayCommands(devices);
    // The factory follows the wall's model type.
    std::unique_ptr<CDisplayDevice> orvel;
    std::unique_ptr<CDisplayDevice> pellar;
    {
        // The type is set only while the display is made, and the control it received then is
        // still the one it has after the scope ends.
        ScopedModelType wall(1);
        orvel = devices.CreateDevice(1);
    }
    {
        ScopedModelType wall(20);
        pellar = devices.CreateDevice(20);
    }
    ASSERT_TRUE(orvel && pellar);
    EXPECT_EQ(orvel->GetCommandControl(), &theDisplayCommandControlOrvel);
    EXPECT_EQ(pellar->GetCommandControl(), &theDisplayCommandControlPellar);

    // This is the program-wide manager, not a local one, so whatever the test leaves in it would
    // be met by the tests that follow.
    CDisplayCommandManager& manager = GetDisplayCommandManager();
    ASSERT_EQ(manager.GetSendMgr().Start(), 0);
    // A completion thread may run without a callback.
    ASSERT_EQ(manager.StartCompletionThread(nullptr, nullptr), 0);
    DisconnectDisplayCommands();
    EXPECT_FALSE(manager.IsCompletionThreadRunning());
    EXPECT_EQ(manager.GetIdleFlag(), 1);
    SetGenerationCommandControls(nullptr, nullptr);
    // The manager outlives the local device manager and must not keep a pointer to it.
    manager.SetDeviceManager(nullptr);
}
