#pragma once
// The forwarding operations every device class offers to its generation's command controller,
// with the device itself as the target.

#include "model/displaycommandcontrol.h"

class IDisplayCommand {
public:
    virtual ~IDisplayCommand() = default;
    virtual int AppendLayoutCommands(CDisplayDevice* source, CommandInfoList& list) = 0;
    virtual int AppendAllSettingCommands(CDisplayDevice* source, CommandInfoList& list, bool flag) = 0;
    virtual int AppendPictureCommands(CDisplayDevice* source, CommandInfoList& list, bool flag) = 0;
    virtual int AppendColorMatchingCommands(CDisplayDevice* source, CommandInfoList& list, int flag) = 0;
    virtual int AppendOtherCommands(CDisplayDevice* source, CommandInfoList& list) = 0;
    virtual int CheckCommandInfo(_CommandInfo* record) = 0;
    virtual int ApplyCommandInfo(const _CommandInfo& record) = 0;
};
