#pragma once
// The last step of a connect, shared by the LAN and RS-232C tabs: the new display gets its name
// (read from the display where the model keeps one, else "Display<n>"), joins the wall and is
// registered with the send manager.

#include "model/displaydevice.h"

#include <functional>
#include <memory>

// registerDisplay replaces the send manager's registration when set (tests). False when the
// display's name could not be read: the display is then not added and stays with the caller.
bool NameAndAddConnectedDisplay(std::unique_ptr<CDisplayDevice>& device,
                                const std::function<void(CDisplayDevice*)>& registerDisplay);
