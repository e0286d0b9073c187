#pragma once
// The program's one way to a display: single commands and batches sent synchronously on the
// caller's thread, batches queued for the sender thread of the command send manager, and the
// completion thread that applies every completed queued command to the current display's
// settings, logs every failed one and tells the main control panel after each applied one.
// It also holds the command control of each generation.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "control/commandinfo.h"
#include "control/commandsendmgr.h"
#include "platform/event.h"

class CDisplayDevice;
class CDisplayDeviceManager;
class CDisplayCommandControl;

class CDisplayCommandManager {
public:
    // Called on the completion thread after each applied record.
    using CompletionCallback = void (*)(void* context, const _CommandInfo& record, CDisplayDevice* device);
    // Writes the log line of one failed queued record.
    using CommandLogger = std::function<void(int serialNumber, const _CommandInfo& record)>;

    CDisplayCommandManager();
    ~CDisplayCommandManager();
    CDisplayCommandManager(const CDisplayCommandManager&) = delete;
    CDisplayCommandManager& operator=(const CDisplayCommandManager&) = delete;

    CCommandSendMgr& GetSendMgr() { return m_sendMgr; }

    // The command control of each generation; until set, the ones registered with
    // SetGenerationCommandControls are used.
    void SetCommandControls(CDisplayCommandControl* orvel, CDisplayCommandControl* pellar);
    CDisplayCommandControl* GetOrvelControl() const;
    CDisplayCommandControl* GetPellarControl() const;
    // Where the completion thread finds the current display.
    void SetDeviceManager(CDisplayDeviceManager* manager) { m_deviceManager = manager; }
    // The command-result log by default; set before the completion thread starts.
    void SetCommandLogger(CommandLogger logger);

    int SendCommand(_CommandInfo* record, CDisplayDevice* device, bool refresh);
    int SendCommandList(CommandInfoList* list, CDisplayDevice* device);
    int QueueCommandList(CDisplayDevice* device, const CommandInfoList* list);

    int StartCompletionThread(CompletionCallback callback, void* context);
    // Lifts a pause, waits until everything queued has been applied, then ends the thread. Not
    // from the completion thread or its callback.
    int StopCompletionThread();
    bool IsCompletionThreadRunning() const { return m_thread.joinable(); }
    int ApplyCompletedCommand(CDisplayDevice* device, _CommandInfo& record);

    int GetIdleFlag() const { return m_idle.load(); }
    void SetPauseFlag(int pause) { m_pause.store(pause); }
    int GetPauseFlag() const { return m_pause.load(); }
    // Waits until the completion thread is idle; false when the time-out passed first.
    bool WaitUntilIdle(uint32_t timeoutMs);

private:
    void CompletionThreadProc();
    // The caller holds m_idleLock.
    void SetIdle(bool idle);
    uint64_t QueueSequence();

    CCommandSendMgr m_sendMgr;
    CDisplayCommandControl* m_orvelControl = nullptr;
    CDisplayCommandControl* m_pellarControl = nullptr;
    CDisplayDeviceManager* m_deviceManager = nullptr;
    CommandLogger m_logger;
    std::thread m_thread;
    std::atomic<int> m_stop{0};
    std::atomic<int> m_idle{1};
    std::atomic<int> m_pause{0};
    Event m_idleEvent{Event::ResetMode::Manual, true};
    // Cuts the completion thread's pause short when a batch is queued or the thread is to end.
    Event m_wake{Event::ResetMode::Auto, false};
    std::mutex m_idleLock;
    uint64_t m_queueSequence = 0;
    CompletionCallback m_callback = nullptr;
    void* m_callbackContext = nullptr;
};

// The program's one command manager.
CDisplayCommandManager& GetDisplayCommandManager();

// Once at start-up: the command manager gets both command controls (which the devices reach
// too) and the wall's devices, and failed commands go to the command-result log.
void ConnectDisplayCommands(CDisplayDeviceManager& devices);
// For a caller that paused the completion thread and collects the records of its own batch: one
// take of the oldest completed record. While none waits, 3 after a pause of 10 ms on the
// program's clock; otherwise a failed record goes to the command-result log (-1) and a good one is
// applied to device (0).
int TakeCompletedCommand(CDisplayDevice* device);
// At exit, before the devices are freed: the completion and sender threads end and every
// display is forgotten.
void DisconnectDisplayCommands();
