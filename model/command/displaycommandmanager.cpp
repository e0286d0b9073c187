/*
 * Carries command records to a display and brings the results back into the device model. A caller
 * either sends synchronously and gets the result at once, or queues a batch, whose finished
 * records the completion thread pops one by one and applies to the current device through the
 * control of the command set in use. An idle event, guarded by a lock and a queue sequence number,
 * tells waiters when that thread has caught up. Connect the controls and device manager before
 * starting the thread, and disconnect before the device manager goes.
 */
#include "model/command/displaycommandmanager.h"

#include "model/cachecontrol.h"

#include "app/messagemanager.h"
#include "app/modelcatalog.h"
#include "app/tracelog.h"
#include "model/command/commandlogdescriber.h"
#include "model/command/displaycommandcontrolorvelex.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/displaycommandcontrol.h"
#include "model/displaydevice.h"
#include "model/displaydevicemanager.h"
#include "platform/clock.h"
#include "platform/hresult.h"

#include <memory>

namespace {

// Upper bounds of the completion thread's waits, which m_wake can cut short: after a record, while
// the sender works, and when idle or paused.
constexpr uint32_t kAppliedPollMs = 1;
constexpr uint32_t kBusyPollMs = 10;
constexpr uint32_t kIdlePollMs = 100;

int ReadDisplayId(const CDisplayProperty& connection)
{
    const auto* device = dynamic_cast<const CDisplayDevice*>(&connection);
    // A connection that is no display and a display whose id is unknown both give -1.
    return device != nullptr ? device->GetDisplayId().value_or(-1) : -1;
}

}  // namespace

CDisplayCommandManager::CDisplayCommandManager()
    : m_logger([](int serialNumber, const _CommandInfo& record) {
          theMessageManager.LogCommandResult(serialNumber, record);
      })
{
    m_sendMgr.SetDisplayIdReader(ReadDisplayId);
}

// Unlike StopCompletionThread, this does not wait for idle, so finished records not yet popped are
// never applied. The thread is joined before the sender stops because it still uses m_sendMgr.
CDisplayCommandManager::~CDisplayCommandManager()
{
    m_stop = 1;
    m_wake.Set();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_sendMgr.Stop();
    m_sendMgr.ResetRegistrations();
}

void CDisplayCommandManager::SetCommandControls(CDisplayCommandControl* orvel, CDisplayCommandControl* pellar)
{
    m_orvelControl = orvel;
    m_pellarControl = pellar;
}

CDisplayCommandControl* CDisplayCommandManager::GetOrvelControl() const
{
    return m_orvelControl != nullptr ? m_orvelControl : GetOrvelCommandControl();
}

CDisplayCommandControl* CDisplayCommandManager::GetPellarControl() const
{
    return m_pellarControl != nullptr ? m_pellarControl : GetPellarCommandControl();
}

// The completion thread reads the logger without a lock, so set it before that thread starts. An
// empty logger turns failure logging there off.
void CDisplayCommandManager::SetCommandLogger(CommandLogger logger)
{
    m_logger = std::move(logger);
}

int CDisplayCommandManager::SendCommand(_CommandInfo* record, CDisplayDevice* device, bool refresh)
{
    if (record == nullptr || device == nullptr) {
        return E_POINTER;
    }
    NotifySend(device);
    m_sendMgr.TraceFrame(*device, kTraceSent, record->request.data(), record->requestLength, __FILE__, __LINE__);
    const int result = m_sendMgr.SendNow(*record, *device, refresh);
    m_sendMgr.TraceFrame(*device, kTraceReceived, record->reply.data(), record->replyLength, __FILE__, __LINE__);
    // Only a successful exchange is noted on the device; a negative result just goes back to the
    // caller.
    if (result >= 0) {
        device->NoteTakenFrame(*record);
    }
    return result;
}

// Stops at the first failure, leaving later records unsent. The result is that of the last record
// sent, or 0 for an empty list.
int CDisplayCommandManager::SendCommandList(CommandInfoList* list, CDisplayDevice* device)
{
    if (list == nullptr || device == nullptr) {
        return E_POINTER;
    }
    int result = 0;
    for (_CommandInfo& record : *list) {
        result = SendCommand(&record, device, true);
        if (result < 0) {
            break;
        }
    }
    return result;
}

int CDisplayCommandManager::QueueCommandList(CDisplayDevice* device, const CommandInfoList* list)
{
    if (list == nullptr || device == nullptr) {
        return E_POINTER;
    }
    // The checks work on a copy, so the caller's list stays unchanged. A return of 0 means queued,
    // not sent; send failures surface later, when the records are popped.
    CommandInfoList batch = *list;
    for (_CommandInfo& record : batch) {
        device->CheckCommandInfo(&record);
    }
    m_sendMgr.QueueBatch(batch);
    // Whoever waits for the completion thread to be idle must wait for this batch as well; with
    // no thread the flag keeps its value, so that such a wait cannot hang.
    if (m_thread.joinable()) {
        std::lock_guard lock(m_idleLock);
        ++m_queueSequence;
        SetIdle(false);
        m_wake.Set();
    }
    return 0;
}

// While the thread runs, a further call returns 0 and ignores the new callback. The callback runs
// on the completion thread, so its fields are set before the thread is created.
int CDisplayCommandManager::StartCompletionThread(CompletionCallback callback, void* context)
{
    if (m_thread.joinable()) {
        return 0;
    }
    m_callback = callback;
    m_callbackContext = context;
    m_stop = 0;
    m_pause = 0;
    m_thread = std::thread([this] { CompletionThreadProc(); });
    return 0;
}

// Must not be called from the completion callback: the thread would then wait for itself.
int CDisplayCommandManager::StopCompletionThread()
{
    if (!m_thread.joinable()) {
        return 0;
    }
    // Everything sent must reach the cache before the thread ends; the wait ends when the
    // sender has nothing left, so it is bounded by the batches already queued. A paused thread
    // would never take those records, so stopping lifts the pause.
    m_pause = 0;
    m_wake.Set();
    while (!WaitUntilIdle(kBusyPollMs)) {
    }
    m_stop = 1;
    m_wake.Set();
    m_thread.join();
    return 0;
}

bool CDisplayCommandManager::WaitUntilIdle(uint32_t timeoutMs)
{
    return m_idleEvent.Wait(timeoutMs);
}

uint64_t CDisplayCommandManager::QueueSequence()
{
    std::lock_guard lock(m_idleLock);
    return m_queueSequence;
}

// Callers hold m_idleLock, so that flag and event change together and agree with the queue
// sequence.
void CDisplayCommandManager::SetIdle(bool idle)
{
    m_idle = idle ? 1 : 0;
    if (idle) {
        m_idleEvent.Set();
    } else {
        m_idleEvent.Reset();
    }
}

// The control follows the command set in use, not the record. The completion thread calls this
// with the device locked.
int CDisplayCommandManager::ApplyCompletedCommand(CDisplayDevice* device, _CommandInfo& record)
{
    if (device == nullptr) {
        return E_POINTER;
    }
    device->CheckCommandInfo(&record);
    CDisplayCommandControl* control = UsesBinaryCommandSet() ? GetOrvelControl() : GetPellarControl();
    if (control == nullptr) {
        return E_POINTER;
    }
    return control->ApplyCommandInfo(device, record);
}

void CDisplayCommandManager::CompletionThreadProc()
{
    while (m_stop == 0) {
        if (m_pause != 0) {
            m_wake.Wait(kIdlePollMs);
            continue;
        }
        // Read before the pop, so a batch queued in between shows up. For example, with 4 read
        // here and 5 found below, an idle sender does not set the idle event, and the next round
        // looks again.
        const uint64_t sequence = QueueSequence();
        _CommandInfo record;
        if (m_sendMgr.PopCompletedCommand(&record) != 0) {
            const bool busy = m_sendMgr.IsSenderBusy();
            std::unique_lock lock(m_idleLock);
            // A batch queued since the check is not covered by it.
            if (busy || sequence == m_queueSequence) {
                SetIdle(!busy);
            }
            // Released before the wait, or QueueCommandList would block on it for up to 100 ms.
            lock.unlock();
            m_wake.Wait(busy ? kBusyPollMs : kIdlePollMs);
            continue;
        }
        {
            std::lock_guard lock(m_idleLock);
            // Not idle while a record is being applied, so that no waiter returns between the pop
            // and the store.
            SetIdle(false);
        }
        // Held until the record is applied: the UI thread may delete the device meanwhile.
        const std::shared_ptr<CDisplayDevice> held =
            m_deviceManager != nullptr ? m_deviceManager->AcquireCurrentDevice() : nullptr;
        CDisplayDevice* device = held.get();
        // Without a current device the record is dropped, with neither log entry nor callback.
        if (device != nullptr) {
            if (record.result < 0) {
                if (m_logger) {
                    m_logger(device->GetSerialNumber(), record);
                }
            } else {
                {
                    const auto lock = device->Lock();
                    ApplyCompletedCommand(device, record);
                }
                // Called after the device lock is released, and whatever the apply returned.
                if (m_callback != nullptr) {
                    m_callback(m_callbackContext, record, device);
                }
            }
        }
        m_wake.Wait(kAppliedPollMs);
    }
}

// Takes at most one finished record, for callers that poll: 3 when none is ready, after a 10 ms
// sleep, -1 after logging a failure, 0 once handed to the apply step. It draws on the same queue
// as the completion thread.
int TakeCompletedCommand(CDisplayDevice* device)
{
    _CommandInfo record;
    const int popped = GetDisplayCommandManager().GetSendMgr().PopCompletedCommand(&record);
    if (popped == 3) {
        GetClock().Sleep(10);
        return 3;
    }
    if (popped < 0 || record.result < 0) {
        theMessageManager.LogCommandResult(device->GetSerialNumber(), record);
        return -1;
    }
    GetDisplayCommandManager().ApplyCompletedCommand(device, record);
    return 0;
}

CDisplayCommandManager& GetDisplayCommandManager()
{
    static CDisplayCommandManager manager;
    return manager;
}

// The manager keeps a pointer to the device manager, which must therefore outlive the completion
// thread. This does not start the thread.
void ConnectDisplayCommands(CDisplayDeviceManager& devices)
{
    CDisplayCommandManager& manager = GetDisplayCommandManager();
    manager.SetCommandControls(&theDisplayCommandControlOrvel, &theDisplayCommandControlPellar);
    SetGenerationCommandControls(&theDisplayCommandControlOrvel, &theDisplayCommandControlPellar);
    manager.SetDeviceManager(&devices);
    InstallCommandResultLog(theMessageManager, devices);
}

void DisconnectDisplayCommands()
{
    CDisplayCommandManager& manager = GetDisplayCommandManager();
    // Comes first because it waits for the queued batches to finish, which needs a running sender.
    manager.StopCompletionThread();
    manager.GetSendMgr().Stop();
    manager.GetSendMgr().ResetRegistrations();
    // The log's lookup refers to the device list connected above, which may go before the log.
    theMessageManager.SetDeviceLookup(nullptr);
}
