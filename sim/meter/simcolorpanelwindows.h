#pragma once
// Colour windows whose picture reaches a first-generation SimPhotometricDisplay, as if the PC's
// output fed the display under test.

#include "model/colorpanelwindows.h"
#include "sim/simphotometricdisplay.h"

class CSimColorPanelWindows : public IColorPanelWindows {
public:
    explicit CSimColorPanelWindows(SimPhotometricDisplay& display) : m_display(display) {}

    void SetColorMode(int mode, COLORREF colour) override;

    int GetMode() const { return m_mode; }
    COLORREF GetColour() const { return m_colour; }

private:
    SimPhotometricDisplay& m_display;
    int m_mode = 0;
    COLORREF m_colour = 0;
};
