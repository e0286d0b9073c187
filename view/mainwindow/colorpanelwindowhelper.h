#pragma once
// Full-screen colour windows on the PC's secondary monitors (the only monitor when there is one):
// one borderless window per monitor, painted in one colour or pattern, all changed at once.
// The windows never take the keyboard focus. Under Wayland their placement is up to the
// compositor: run with QT_QPA_PLATFORM=xcb for calibration work.

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

// What a colour window paints; colours are 0x00BBGGRR.
struct ColorPanelState {
    uint32_t color = 0;
    int mode = 0;
    float level = 1.0F;
    int overlayKind = 0;
    int grid = 0;
    int cell = 0;
};

// Paints the state over (0, 0, width, height).
void PaintColorPanel(QPainter& painter, int width, int height, const ColorPanelState& state);

class CColorPanelWindow : public QWidget {
    Q_OBJECT

public:
    CColorPanelWindow(const ColorPanelState& state, bool topmost);
    ColorPanelState state;
    bool IsTopmost() const { return m_topmost; }
    void SetTopmost();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_topmost;
};

class CColorPanelWindowHelper {
public:
    CColorPanelWindowHelper();
    virtual ~CColorPanelWindowHelper();
    CColorPanelWindowHelper(const CColorPanelWindowHelper&) = delete;
    CColorPanelWindowHelper& operator=(const CColorPanelWindowHelper&) = delete;

    // Written by users before OpenWindows or SetColorMode.
    float level = 1.0F;

    void OpenWindows();
    // Returns the number of open windows.
    int SetColorMode(int mode, uint32_t color);
    void SetGridOverlay(int kind, int grid, int cell);
    void BringToTop();
    void CloseWindows();

    const std::vector<std::unique_ptr<CColorPanelWindow>>& Windows() const { return m_windows; }

private:
    std::vector<std::unique_ptr<CColorPanelWindow>> m_windows;
    uint32_t m_color = 0;
    int m_mode = 0;
    bool m_topmost = false;
    int m_overlayKind = 0;
    int m_grid = 0;
    int m_cell = 0;
};
