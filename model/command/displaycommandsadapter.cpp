/*
 * Passes each request of the windows on to one command manager or to the send manager inside it,
 * which also holds the undo history. Nearly every method is a plain forward that returns what the
 * manager returned. The exception is QueueBatchAndCollect, which keeps a running completion thread
 * paused while the caller's thread queues a batch and takes a completed record itself.
 */
#include "model/command/displaycommandsadapter.h"

#include "app/messagemanager.h"
#include "model/displaydevice.h"
#include "platform/clock.h"

#include <utility>

int CDisplayCommandsAdapter::StartCompletion(CompletionCallback callback, void* context)
{
    return m_manager.StartCompletionThread(callback, context);
}

int CDisplayCommandsAdapter::StopCompletion()
{
    return m_manager.StopCompletionThread();
}

bool CDisplayCommandsAdapter::IsCompletionRunning() const
{
    return m_manager.IsCompletionThreadRunning();
}

bool CDisplayCommandsAdapter::IsCompletionIdle() const
{
    // A snapshot that may be out of date as soon as it is returned; WaitUntilIdle is the call that
    // blocks.
    return m_manager.GetIdleFlag() != 0;
}

bool CDisplayCommandsAdapter::WaitUntilIdle(uint32_t timeoutMs)
{
    return m_manager.WaitUntilIdle(timeoutMs);
}

int CDisplayCommandsAdapter::StartSender()
{
    return m_manager.GetSendMgr().Start();
}

int CDisplayCommandsAdapter::StopSender()
{
    return m_manager.GetSendMgr().Stop();
}

void CDisplayCommandsAdapter::SetHandOverListener(std::function<void()> listener)
{
    m_manager.GetSendMgr().SetCompletionListener(std::move(listener));
}

int CDisplayCommandsAdapter::RegisterDisplay(CDisplayProperty* device)
{
    return m_manager.GetSendMgr().RegisterDisplay(device);
}

int CDisplayCommandsAdapter::UnregisterDisplay(CDisplayProperty* device)
{
    return m_manager.GetSendMgr().UnregisterDisplay(device);
}

void CDisplayCommandsAdapter::SelectDisplay(CDisplayProperty* device)
{
    m_manager.GetSendMgr().SelectDisplay(device);
}

int CDisplayCommandsAdapter::QueueBatch(CDisplayDevice* device, const CommandInfoList& batch)
{
    return m_manager.QueueCommandList(device, &batch);
}

int CDisplayCommandsAdapter::QueueBatchAndCollect(CDisplayDevice* device, const CommandInfoList& batch,
                                                  uint32_t idleTimeoutMs, int maxPolls, uint32_t pollMs)
{
    if (device == nullptr) {
        return E_POINTER;
    }
    // Remembered once, so that the end of the method lifts the pause only when this call set it.
    const bool running = m_manager.IsCompletionThreadRunning();
    if (running) {
        // An unbounded wait here would hang the user interface behind a display that stopped
        // answering in the middle of a long batch.
        if (!m_manager.WaitUntilIdle(idleTimeoutMs)) {
            return -1;
        }
        m_manager.SetPauseFlag(1);
    }
    // A failure to queue skips the polling but still reaches the lines that lift the pause, and is
    // returned unchanged.
    int result = m_manager.QueueCommandList(device, &batch);
    if (result >= 0) {
        result = 1;
        CCommandSendMgr& sender = m_manager.GetSendMgr();
        // Each round looks first and sleeps afterwards, so a record that is already waiting costs
        // no delay. With maxPolls 50 and pollMs 10 the sleeps add up to about 500 ms before 1 is
        // returned.
        for (int poll = 0; poll < maxPolls; ++poll) {
            _CommandInfo record;
            if (sender.PopCompletedCommand(&record) == 0) {
                if (record.result < 0) {
                    theMessageManager.LogCommandResult(device->GetSerialNumber(), record);
                } else {
                    // Held until the record has been applied, and not during the sleeps between
                    // polls.
                    const auto lock = device->Lock();
                    m_manager.ApplyCompletedCommand(device, record);
                }
                // Set for a failed record too: 0 says that a record was taken, not that the
                // display accepted the command.
                result = 0;
                break;
            }
            GetClock().Sleep(pollMs);
        }
    }
    if (running) {
        m_manager.SetPauseFlag(0);
    }
    return result;
}

CommandHistory& CDisplayCommandsAdapter::History()
{
    return m_manager.GetSendMgr().History();
}

IDisplayCommands& GetDisplayCommands()
{
    static CDisplayCommandsAdapter commands(GetDisplayCommandManager());
    return commands;
}
