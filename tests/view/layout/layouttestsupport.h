#pragma once
// What the layout window tests share.

#include "model/command/displaycommandmanager.h"
#include "model/displaycommandcontrol.h"

// Undoes ConnectDisplayCommands, so that later tests in the same process start without the
// program's command controls, as a fresh process does.
inline void ReleaseDisplayCommands()
{
    DisconnectDisplayCommands();
    GetDisplayCommandManager().SetCommandControls(nullptr, nullptr);
    SetGenerationCommandControls(nullptr, nullptr);
}
