#pragma once
// The calibration calculator's view of the PC colour windows, served by a window set: the
// calculator only sets the mode and colour and has no use for the window count.

#include "model/colorpanelwindows.h"
#include "view/mainwindow/colorpanelwindowhelper.h"

class CColorPanelWindowsAdapter final : public IColorPanelWindows {
public:
    explicit CColorPanelWindowsAdapter(CColorPanelWindowHelper& windows) : m_windows(windows) {}
    void SetColorMode(int mode, COLORREF colour) override { m_windows.SetColorMode(mode, colour); }

private:
    CColorPanelWindowHelper& m_windows;
};
