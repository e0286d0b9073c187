/*
 * Shows solid colours, bars, grids and overlays in borderless windows on the PC's monitors. The
 * helper keeps its own copy of mode, colour, level and overlay, so that windows opened later start
 * with what was set before. Changes to open windows are written into each window's state and
 * repainted at once. All drawing goes through one paint function, in which an overlay wins over
 * the mode.
 */
#include "view/mainwindow/colorpanelwindowhelper.h"

#include "app/monitortable.h"

#include <QPainter>

namespace {

constexpr uint32_t kBars[] = {0xFFFFFF, 0x00FFFF, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x0000FF, 0xFF0000, 0x000000};
constexpr uint32_t kGreys[] = {0xFFFFFF, 0xD8D8D8, 0xB4B4B4, 0x909090, 0x6C6C6C, 0x484848, 0x242424, 0x000000};

QColor FromColorRef(uint32_t color)
{
    // The lowest byte is red, the reverse of the usual RRGGBB reading: 0x0000FF gives QColor(255,
    // 0, 0), and 0x00FFFF in the bar table is yellow.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// A filled rectangle with a one-pixel outline of the same colour, right and bottom exclusive.
void Fill(QPainter& painter, int left, int top, int right, int bottom, uint32_t color)
{
    if (right > left && bottom > top) {
        painter.fillRect(left, top, right - left, bottom - top, FromColorRef(color));
    }
}

void Line(QPainter& painter, int x1, int y1, int x2, int y2)
{
    painter.setPen(QPen(Qt::white, 1));
    painter.drawLine(x1, y1, x2, y2);
}

// Turns a mode from 2 to 8 and a level into a colour by placing one byte in the channels that the
// mode lights. The level is truncated, so 0.5 gives 127; mode 6 puts it into green and blue, which
// is cyan. Other modes give black.
uint32_t ModeColor(int mode, float level)
{
    const uint32_t b = static_cast<uint32_t>(static_cast<int>(level * 255.0F)) & 0xFF;
    switch (mode) {
    case 2:
        return b | b << 8 | b << 16;
    case 3:
        return b;
    case 4:
        return b << 8;
    case 5:
        return b << 16;
    case 6:
        return b << 8 | b << 16;
    case 7:
        return b | b << 16;
    case 8:
        return b | b << 8;
    default:
        return 0;
    }
}

}  // namespace

void PaintColorPanel(QPainter& painter, int w, int h, const ColorPanelState& state)
{
    if (state.overlayKind == 1) {
        Fill(painter, 0, 0, w, h, 0xFFFFFF);
        // Two black quarters over the white ground leave a two by two checkerboard, with the top
        // left and bottom right dark.
        Fill(painter, 0, 0, w / 2, h / 2, 0);
        Fill(painter, w / 2, h / 2, w, h, 0);
        return;
    }
    if (state.overlayKind == 2) {
        Fill(painter, 0, 0, w, h, 0);
        // The grid packs the column count into the upper 16 bits and the row count into the low
        // byte. With 0x00040003, four columns by three rows, cell 6 becomes k = 5, hence column 1
        // and row 1. Cells count from 1, row by row. A zero count would divide by zero below, so
        // it paints black alone.
        const int columns = (state.grid >> 16) & 0xFFFF;
        const int rows = state.grid & 0xFF;
        if (columns >= 1 && rows >= 1) {
            const int k = state.cell - 1;
            const int c = k % columns;
            const int r = k / columns;
            const int cw = w / columns;
            const int ch = h / rows;
            Fill(painter, cw * c, ch * r, cw * (c + 1), ch * (r + 1), 0xFFFFFF);
        }
        return;
    }
    switch (state.mode) {
    case 9:
    case 10:
    case 11:
    case 12: {
        const uint32_t* colors = state.mode <= 10 ? kBars : kGreys;
        const bool sideBySide = state.mode == 9 || state.mode == 11;
        for (int i = 0; i < 8; ++i) {
            if (sideBySide) {
                Fill(painter, i * (w / 8), 0, (i + 1) * (w / 8), h, colors[i]);
            } else {
                Fill(painter, 0, i * (h / 8), w, (i + 1) * (h / 8), colors[i]);
            }
        }
        return;
    }
    case 13:
    case 14: {
        Fill(painter, 0, 0, w, h, 0xFFFFFF);
        // Black inset by one pixel leaves a white frame around the lines that follow.
        Fill(painter, 1, 1, w - 1, h - 1, 0);
        if (state.mode == 13) {
            for (int i = 1; i <= 31; ++i) {
                Line(painter, (w / 32) * i, 0, (w / 32) * i, h - 1);
            }
            for (int j = 1; j <= 17; ++j) {
                Line(painter, 0, (h / 18) * j, w - 1, (h / 18) * j);
            }
        } else {
            for (int n = 0; n < 18; ++n) {
                for (int b = 0; b < 32; ++b) {
                    // Multiplying before dividing spreads the rounding over the 32 by 18 cells.
                    // This line falls to the right from the left edge; the next one mirrors it
                    // from the right edge, so the cells are crossed by both diagonals.
                    Line(painter, b * w / 32, n * h / 18, b * w / 32 + w / 32, n * h / 18 + h / 18);
                    Line(painter, w - b * w / 32, n * h / 18, w - b * w / 32 - w / 32, n * h / 18 + h / 18);
                }
            }
        }
        return;
    }
    case 15:
        Fill(painter, 0, 0, w, h, state.color);
        return;
    default:
        Fill(painter, 0, 0, w, h, ModeColor(state.mode, state.level));
        return;
    }
}

// Qt::Widget has the value zero, so a window that is not topmost simply gets no extra flag.
CColorPanelWindow::CColorPanelWindow(const ColorPanelState& initial, bool topmost)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                           (topmost ? Qt::WindowStaysOnTopHint : Qt::Widget)),
      state(initial), m_topmost(topmost)
{
    // The main window keeps the keyboard focus while the colour windows show.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void CColorPanelWindow::SetTopmost()
{
    if (!m_topmost) {
        m_topmost = true;
        // Changing a window flag makes Qt hide the window, so it has to be shown again. This
        // happens once; later calls only raise it.
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        show();
    }
    raise();
}

void CColorPanelWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintColorPanel(painter, width(), height(), state);
}

CColorPanelWindowHelper::CColorPanelWindowHelper() = default;

CColorPanelWindowHelper::~CColorPanelWindowHelper()
{
    CloseWindows();
}

void CColorPanelWindowHelper::OpenWindows()
{
    // Windows that are already open are kept as they are. To move to a changed set of monitors,
    // close them first.
    if (!m_windows.empty()) {
        return;
    }
    MonitorTable& table = GetMonitorTable();
    table.Clear();
    table.FindPrimaryMonitor();
    // An empty monitor table is asked for a second time before giving up with no window open.
    if (table.Count() == 0) {
        table.Clear();
        table.FindPrimaryMonitor();
        if (table.Count() == 0) {
            return;
        }
    }
    const size_t count = table.Count();
    for (size_t i = 0; i < count; ++i) {
        const MonitorInfo& monitor = table.At(i);
        // The primary monitor is left to the program's own windows unless it is the only one:
        // three monitors with one primary give two colour windows.
        if ((monitor.flags & kMonitorPrimary) != 0 && count > 1) {
            continue;
        }
        ColorPanelState state;
        if (m_mode == 15) {
            state.mode = 15;
            state.color = m_color;
        } else {
            state.mode = m_mode;
            state.level = level;
        }
        state.overlayKind = m_overlayKind;
        state.grid = m_grid;
        state.cell = m_cell;
        auto window = std::make_unique<CColorPanelWindow>(state, m_topmost);
        window->setGeometry(monitor.monitor.left, monitor.monitor.top, monitor.monitor.right - monitor.monitor.left,
                            monitor.monitor.bottom - monitor.monitor.top);
        window->show();
        m_windows.push_back(std::move(window));
    }
}

// Stores the mode and colour for windows still to be opened and repaints those already open.
// Before OpenWindows the result is therefore 0, yet the setting is kept.
int CColorPanelWindowHelper::SetColorMode(int mode, uint32_t color)
{
    m_mode = mode;
    m_color = color;
    for (const std::unique_ptr<CColorPanelWindow>& window : m_windows) {
        if (mode == 15) {
            window->state.mode = 15;
            window->state.color = color;
        } else {
            window->state.mode = mode;
            // A level of 0 counts as full level here. A plain mode also takes the overlay off the
            // open windows, which would otherwise hide it; mode 15 leaves the overlay in place.
            window->state.level = level == 0.0F ? 1.0F : level;
            window->state.overlayKind = 0;
        }
        // repaint draws before it returns, so the new picture does not wait for the event loop.
        window->repaint();
    }
    return static_cast<int>(m_windows.size());
}

void CColorPanelWindowHelper::SetGridOverlay(int kind, int grid, int cell)
{
    m_overlayKind = kind;
    m_grid = grid;
    m_cell = cell;
    for (const std::unique_ptr<CColorPanelWindow>& window : m_windows) {
        window->state.overlayKind = kind;
        window->state.grid = grid;
        window->state.cell = cell;
        window->repaint();
    }
}

void CColorPanelWindowHelper::BringToTop()
{
    // Remembered, so that windows opened later are created topmost too.
    m_topmost = true;
    for (const std::unique_ptr<CColorPanelWindow>& window : m_windows) {
        window->SetTopmost();
    }
}

void CColorPanelWindowHelper::CloseWindows()
{
    for (const std::unique_ptr<CColorPanelWindow>& window : m_windows) {
        window->showMinimized();
        window->close();
    }
    m_windows.clear();
}
