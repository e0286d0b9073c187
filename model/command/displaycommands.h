#pragma once
// What the windows ask of the display command manager and its send manager: stop and start the
// completion and sender threads, bind the sender to a display, queue a batch, wait for the
// completion thread, and reach the undo history. Panels and pages call this interface, never the
// concrete managers, so that tests can record the calls (and forward them to the real ones).

#include <cstdint>
#include <functional>

#include "control/commandinfo.h"
#include "model/command/displaycommandmanager.h"

class CDisplayDevice;
class CDisplayProperty;
class CommandHistory;

class IDisplayCommands {
public:
    using CompletionCallback = CDisplayCommandManager::CompletionCallback;

    virtual ~IDisplayCommands() = default;

    // The completion thread; StopCompletion returns once it was idle and ended.
    virtual int StartCompletion(CompletionCallback callback, void* context) = 0;
    virtual int StopCompletion() = 0;
    virtual bool IsCompletionRunning() const = 0;
    virtual bool IsCompletionIdle() const = 0;
    // Waits at most timeoutMs for the completion thread to be idle; false when it was not.
    virtual bool WaitUntilIdle(uint32_t timeoutMs) = 0;

    // The sender thread of the send manager.
    virtual int StartSender() = 0;
    virtual int StopSender() = 0;
    // Called on the sender thread each time a batch's records can be taken (the batch is in the
    // history by then), whoever takes them: the completion thread or a page that paused it. Set
    // with the sender stopped.
    virtual void SetHandOverListener(std::function<void()> listener) = 0;

    // Registration and binding, with both threads stopped: the send manager's own connection
    // becomes a copy of the registered one of device, and its current device the registered
    // device of that connection.
    virtual int RegisterDisplay(CDisplayProperty* device) = 0;
    virtual int UnregisterDisplay(CDisplayProperty* device) = 0;
    virtual void SelectDisplay(CDisplayProperty* device) = 0;

    // A batch for the sender thread; returns at once.
    virtual int QueueBatch(CDisplayDevice* device, const CommandInfoList& batch) = 0;
    // A batch whose result the caller must see before it goes on: waits at most idleTimeoutMs
    // for a running completion thread to be idle (-1 when it stays busy: nothing is queued),
    // pauses it, queues the batch and takes the first completed record itself, polling at most
    // maxPolls times pollMs apart on the program's clock. A failed record is logged, a
    // successful one applied to device. The pause is lifted again. 0 with a record taken, 1
    // when the polls ran out (the completion thread applies the record later).
    virtual int QueueBatchAndCollect(CDisplayDevice* device, const CommandInfoList& batch, uint32_t idleTimeoutMs,
                                     int maxPolls, uint32_t pollMs) = 0;

    // The undo and redo history (its own lock guards it).
    virtual CommandHistory& History() = 0;
};

// The interface over the program's command manager.
IDisplayCommands& GetDisplayCommands();
