#pragma once
// A simulated Spyder meter's light source over a simulated display, for the test's process only.
// Kept out of simspydercontrol.h: the simulated library sees no implementation of the source, so
// an optimised build cannot devirtualise its call into SimPhotometricDisplay::Measure, which only
// the test program has.

#include "sim/simphotometricdisplay.h"
#include "sim/vendors/simspydercontrol.h"

class CSimDisplayLight final : public ISimLightSource {
public:
    explicit CSimDisplayLight(SimPhotometricDisplay& display) : m_display(display) {}
    SimXyz Light() override { return m_display.Measure(); }

private:
    SimPhotometricDisplay& m_display;
};
