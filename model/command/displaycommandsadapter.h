/*
 * Declares the implementation of IDisplayCommands that works on a command manager handed in from
 * outside. It keeps no state of its own beyond the reference to that manager, so threads, queue,
 * pause flag and history are shared with whoever else uses the same manager.
 */
#pragma once
// IDisplayCommands over a CDisplayCommandManager and its send manager.

#include "model/command/displaycommands.h"

class CDisplayCommandsAdapter : public IDisplayCommands {
public:
    explicit CDisplayCommandsAdapter(CDisplayCommandManager& manager) : m_manager(manager) {}

    int StartCompletion(CompletionCallback callback, void* context) override;
    int StopCompletion() override;
    bool IsCompletionRunning() const override;
    bool IsCompletionIdle() const override;
    bool WaitUntilIdle(uint32_t timeoutMs) override;
    int StartSender() override;
    int StopSender() override;
    void SetHandOverListener(std::function<void()> listener) override;
    int RegisterDisplay(CDisplayProperty* device) override;
    int UnregisterDisplay(CDisplayProperty* device) override;
    void SelectDisplay(CDisplayProperty* device) override;
    int QueueBatch(CDisplayDevice* device, const CommandInfoList& batch) override;
    int QueueBatchAndCollect(CDisplayDevice* device, const CommandInfoList& batch, uint32_t idleTimeoutMs,
                             int maxPolls, uint32_t pollMs) override;
    CommandHistory& History() override;

private:
    // Not owned; the manager must outlive this adapter.
    CDisplayCommandManager& m_manager;
};
