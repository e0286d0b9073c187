#pragma once
// Moves command records to the displays. Keeps the registered displays with a copy of each
// one's connection and a connection of its own pointing at the display the user works on; runs
// the sender thread that sends queued batches in order over that connection; records the frames
// that undo and redo each batch; hands completed records on; and performs the synchronous
// transaction that every single command goes through.
//
// Locks: the transport (a whole batch or undo step holds it alone; synchronous transactions
// share it, so that the displays of a wall can be talked to side by side), one lock per link (a
// LAN display's address, or the RS-232C port: one transaction at a time on each), the gate
// (closed while synchronous work runs, so the sender starts no new batch), the queue lock
// (pending and completed batches, never held while transacting) and the history's own lock.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "control/commandinfo.h"
#include "control/displayproperty.h"
#include "platform/event.h"

// One frame of the undo-redo history.
struct CommandFrame {
    int length = 0;
    std::array<uint8_t, kCommandFrameCapacity> frame{};
    // The record's undo flag: where the frame stands in a bracket, for the order of the undo.
    int undoFlag = 0;
};

using CommandFrameBatch = std::vector<CommandFrame>;

// The order in which Undo sends a batch's undo frames: the batch's last change first, each bracket
// kept a bracket (its opening frames, then its values undone last first, then its closing frames).
CommandFrameBatch UndoOrder(const CommandFrameBatch& frames);

// The frames that redo and undo the last batches sent, at most kMaxBatches of them.
class CommandHistory {
public:
    static constexpr int kMaxBatches = 8;

    // Stores one batch; -1 (nothing stored) when either list is empty.
    int Push(const CommandFrameBatch& undoFrames, const CommandFrameBatch& redoFrames);
    void Clear();
    int GetPosition() const;
    int GetBatchCount() const;
    bool CanUndo() const;
    bool CanRedo() const;
    // Copies the batch that undo (position - 1) or redo (position) would send; false when
    // there is none.
    bool PeekUndo(CommandFrameBatch* frames) const;
    bool PeekRedo(CommandFrameBatch* frames) const;
    void StepBack();
    void StepForward();
    // Called on the pushing thread at each Push of a batch that will be stored, before the batch
    // is stored and with the history unlocked: shows what other threads can see just before a
    // batch enters the history. Set while nothing pushes.
    void SetPushObserver(std::function<void()> observer) { m_pushObserver = std::move(observer); }

private:
    std::function<void()> m_pushObserver;
    mutable std::mutex m_lock;
    std::deque<CommandFrameBatch> m_redo;
    std::deque<CommandFrameBatch> m_undo;
    int m_position = 0;
};

class CCommandSendMgr {
public:
    // Synchronous LAN transactions open at once, whatever the number of displays talked to side
    // by side: each holds one connection to its display. A wall of 25 displays is talked to all at
    // once, so a question put to every display of it costs what one display's costs.
    static constexpr int kMaxConnectionsAtOnce = 25;

    // The display ID a trace line names for a registered RS-232C display (-1: none).
    using DisplayIdReader = std::function<int(const CDisplayProperty& device)>;

    CCommandSendMgr();
    ~CCommandSendMgr();
    CCommandSendMgr(const CCommandSendMgr&) = delete;
    CCommandSendMgr& operator=(const CCommandSendMgr&) = delete;

    // -2 when the sender thread runs already; returns once the thread has taken its copy of
    // the own connection.
    int Start();
    int Stop();
    bool IsRunning() const;

    // Registration: user-interface thread, with the sender and completion threads stopped.
    int RegisterDisplay(CDisplayProperty* device);
    int UnregisterDisplay(CDisplayProperty* device);
    void SelectDisplay(CDisplayProperty* device);
    void ResetRegistrations();
    CDisplayProperty* FindDisplay(const CDisplayProperty& connection) const;
    CDisplayProperty* GetCurrentDevice() const { return m_currentDevice; }
    const CDisplayProperty& GetOwnConnection() const { return m_ownConnection; }
    void SetDisplayIdReader(DisplayIdReader reader) { m_displayIdReader = std::move(reader); }

    // The synchronous transaction: waits for a running batch to end and for the device's link to
    // be free, then sends the record's request over the device's connection. Transactions over
    // different links may run at the same time, up to kMaxConnectionsAtOnce over LAN. The
    // record's result is written, its serial number is not.
    int SendNow(_CommandInfo& record, CDisplayProperty& device, bool refresh);

    // Appends a batch for the sender thread; the caller goes on at once.
    void QueueBatch(const CommandInfoList& batch);
    // 0 with the oldest completed record; 3 when none waits.
    int PopCompletedCommand(_CommandInfo* record);
    // Called on the sender thread each time a batch's records have been handed on (they can be
    // popped from then on). Set while the sender is stopped.
    void SetCompletionListener(std::function<void()> listener) { m_completionListener = std::move(listener); }
    // Whether the sender is transacting or has batches waiting (false while it is stopped).
    bool IsSenderBusy();

    // Sends the undo (redo) batch of the history over the own connection and moves the position
    // whatever the sends return. Every record sent is appended to records; -1 when any failed.
    int Undo(std::vector<_CommandInfo>* records);
    int Redo(std::vector<_CommandInfo>* records);
    CommandHistory& History() { return m_history; }
    int PushCommandHistory(const CommandFrameBatch& undoFrames, const CommandFrameBatch& redoFrames);

    // One trace line (command traffic) for a frame sent (direction 1) or received (2) over a
    // connection of a registered display; nothing for an empty frame or an unregistered or
    // offline display.
    void TraceFrame(const CDisplayProperty& connection, int direction, const uint8_t* frame, int length,
                    const char* sourcePath, int line) const;

private:
    void RunWorker();
    bool TakePendingBatch(CommandInfoList* batch);
    void SendBatch(CDisplayProperty& connection, CommandInfoList& batch);
    int SendHistoryBatch(CommandFrameBatch frames, std::vector<_CommandInfo>* records);
    // Under the queue lock.
    void DropEmptyCompletedBatches();
    void CloseGate();
    void OpenGate();
    void LookUpCurrentDevice();
    std::unique_ptr<CDisplayProperty>* FindCopy(int serialNumber);

    std::vector<std::unique_ptr<CDisplayProperty>> m_connectionCopies;
    std::vector<CDisplayProperty*> m_devices;
    std::deque<CommandInfoList> m_pending;
    std::deque<CommandInfoList> m_completed;
    CDisplayProperty m_ownConnection;
    CDisplayProperty* m_currentDevice = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_run{false};
    std::atomic<bool> m_senderRunning{false};
    // A batch taken from the pending list whose records are not yet in the completed list.
    bool m_batchInFlight = false;
    // Open (signalled) while nobody holds it closed; a count, so that overlapping synchronous
    // callers keep it closed until the last of them is done.
    Event m_gate{Event::ResetMode::Manual, true};
    std::mutex m_gateCountLock;
    int m_gateClosers = 0;
    std::shared_mutex m_transport;
    Event m_queueLock{Event::ResetMode::Auto, true};
    // Wakes the sender when a batch is queued or it is asked to stop.
    Event m_work{Event::ResetMode::Auto, false};
    Event m_started{Event::ResetMode::Manual, false};
    CommandHistory m_history;
    DisplayIdReader m_displayIdReader;
    std::function<void()> m_completionListener;
};

// The command key of a request: first generation (current model type) the command code when the
// frame begins with 0xA6, else -1; second generation the text command key written into key
// (12 bytes), result 0.
int GetCommandKey(const uint8_t* request, int length, char* key);
// Whether a request is a SetVideoParameters frame (code 0x32), whose sends are followed by a
// read-back and re-send of Video Parameters 2 on model types 1-3.
bool IsVideoParametersFrame(const uint8_t* request, int length);

// Undo frames: the frame that restores what a set frame changes, built from the value read from
// the display before the set frame is sent. On entry *outLength holds the capacity of out
// (at most 512 are used), on success the frame's length; -1 when the frame has no undo frame,
// a negative transport result when the read-back failed.
int BuildBinaryRestoreFrame(CDisplayProperty& connection, const uint8_t* setFrame, int length, uint8_t* out,
                            int* outLength);
int BuildTextRestoreFrame(CDisplayProperty& connection, const uint8_t* setFrame, int length, uint8_t* out,
                          int* outLength);
// A recorded batch's brackets put back the on-screen display, eco mode and calibration mode the
// display showed when the batch was recorded. Before the batch goes out again, each of these that
// a bracket switches is asked once (second generation): its last closing frame in each run of
// them sets the answer, and a bracket that switched it without putting it back (a display found in
// calibration mode was left in it) gets a closing frame with the answer where it differs from the
// switch. One the display does not answer keeps the recorded frames. Returns the number of
// questions sent.
int TakeShownPutBacks(CDisplayProperty& connection, CommandFrameBatch& frames);
// Model types 1-3 of the connection: reads Video Parameters 2 back from the display and sends
// them to it again. Other model types: 0, nothing sent.
int RefreshVideoParameters2(CDisplayProperty& connection, int displayId);
