#include "model/command/displaycommandsadapter.h"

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

CommandHistory& CDisplayCommandsAdapter::History()
{
    return m_manager.GetSendMgr().History();
}

IDisplayCommands& GetDisplayCommands()
{
    static CDisplayCommandsAdapter commands(GetDisplayCommandManager());
    return commands;
}
