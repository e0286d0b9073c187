#pragma once
// Full-screen colour windows on the PC's monitors, in which first-generation calibration patches
// are painted (the display under test shows the PC's picture).

#include <cstdint>

using COLORREF = uint32_t;  // 0x00BBGGRR

constexpr COLORREF MakeColorRef(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

class IColorPanelWindows {
public:
    virtual ~IColorPanelWindows() = default;
    // Mode 15 paints the given colour, mode 2 grey at the windows' level, other modes their
    // pattern at that level; every open window is repainted.
    virtual void SetColorMode(int mode, COLORREF colour) = 0;
};

inline constexpr int kColorModeGrey = 2;
inline constexpr int kColorModeSolid = 15;
