#pragma once
// What the LAN and RS-232C connects share: the J-variant decision of a run, and the last step,
// where the new display gets its name (read from the display where the model keeps one, else
// "Display<n>"), joins the wall and is registered with the send manager.

#include "model/displaydevice.h"

#include <functional>
#include <memory>

// Whether a display of a series that has a J variant may join the run. The first such display
// decides for the whole run: when connecting (adding 0) its own J answer, when adding whether
// the wall is the J variant (variantType). Once J is required, only J displays pass and each
// takes variantType, which also becomes tabModelType; once refused, only non-J displays pass.
class CJVariantRule {
public:
    bool Passes(CDisplayDevice& device, int variantType, int adding, int& tabModelType);

private:
    enum class Decision { Undecided, Required, Refused } m_decision = Decision::Undecided;
};

// registerDisplay replaces the send manager's registration when set (tests). False when the
// display's name could not be read: the display is then not added and stays with the caller.
bool NameAndAddConnectedDisplay(std::unique_ptr<CDisplayDevice>& device,
                                const std::function<void(CDisplayDevice*)>& registerDisplay);
