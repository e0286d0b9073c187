/*
 * Each mode change drives the display at once: solid mode sends the COLORREF bytes, lowest first
 * as red, green and blue; other modes send white.
 */
#include "sim/meter/simcolorpanelwindows.h"

void CSimColorPanelWindows::SetColorMode(int mode, COLORREF colour)
{
    m_mode = mode;
    m_colour = colour;
    if (mode == kColorModeSolid)
        m_display.ShowPcColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                              static_cast<int>((colour >> 16) & 0xFF));
    else
        m_display.ShowPcColor(255, 255, 255);  // grey and patterns at level 1.0
}
