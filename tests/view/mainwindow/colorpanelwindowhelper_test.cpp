// The colour windows: what they paint (into an image), which monitors they cover, and how the
// window set keeps its mode, overlay and stacking for windows opened later.

#include "app/monitortable.h"
#include "view/mainwindow/colorpanelwindowhelper.h"
#include "view/mainwindow/colorpanelwindowsadapter.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The image starts out filled with 0x010203, a colour no panel in these tests paints, so a pixel
// that still has it was left untouched by PaintColorPanel.
QImage Paint(const ColorPanelState& state, int w = 64, int h = 36)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(1, 2, 3));
    QPainter painter(&image);
    PaintColorPanel(painter, w, h, state);
    return image;
}

// QImage::pixel gives 0xAARRGGBB. The mask drops the alpha byte, so the checks compare plain
// 0xRRGGBB values.
uint32_t Rgb(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

// A monitor of 320 x 180 at the given left edge and top 0, its work area the whole of it.
MonitorInfo Monitor(int left, bool primary)
{
    MonitorInfo info;
    info.monitor = {left, 0, left + 320, 180};
    info.workArea = info.monitor;
    info.flags = primary ? kMonitorPrimary : 0;
    return info;
}

// Replaces the monitor enumerator for its lifetime. The table is cleared at both ends: at the
// start so that it is filled from these monitors, at the end so that they do not stay for later
// tests. The enumerator keeps the `calls` pointer, so the counter has to outlive this object.
class ScopedMonitors {
public:
    explicit ScopedMonitors(std::vector<MonitorInfo> monitors, int* calls = nullptr)
    {
        SetMonitorEnumerator([monitors, calls](MonitorTable& table) {
            if (calls) {
                ++*calls;
            }
            for (const MonitorInfo& m : monitors) {
                table.AddMonitorToTable(m);
            }
        });
        GetMonitorTable().Clear();
    }
    ~ScopedMonitors()
    {
        SetMonitorEnumerator(nullptr);
        GetMonitorTable().Clear();
    }
};

}  // namespace

// Mode 2 scales white by the level: 0.8 * 255 = 204, which is 0xCC in every channel.
TEST(ColorPanelPaint, LevelsColoursBarsAndHatches)
{
    ColorPanelState state;
    state.mode = 2;
    state.level = 0.8F;
    EXPECT_EQ(Rgb(Paint(state), 10, 10), 0xCCCCCCU);
    state.level = 1.0F;
    EXPECT_EQ(Rgb(Paint(state), 10, 10), 0xFFFFFFU);
    state.mode = 3;
    EXPECT_EQ(Rgb(Paint(state), 10, 10), 0xFF0000U);  // red (the image is 0xRRGGBB)
    state = {};
    state.mode = 15;
    // The low byte is red, so 0x00336699 shows as 0x996633 in the image. The level of 0.1 does not
    // dim a mode 15 colour.
    state.color = 0x00336699;  // 0x00BBGGRR
    state.level = 0.1F;
    EXPECT_EQ(Rgb(Paint(state), 5, 5), 0x996633U);

    // Eight bars on 67 pixels: 8 wide each, the last 3 columns untouched.
    state = {};
    state.mode = 9;
    const QImage bars = Paint(state, 67, 20);
    EXPECT_EQ(Rgb(bars, 0, 5), 0xFFFFFFU);
    EXPECT_EQ(Rgb(bars, 8, 5), 0xFFFF00U);   // yellow
    EXPECT_EQ(Rgb(bars, 16, 5), 0x00FFFFU);  // cyan
    EXPECT_EQ(Rgb(bars, 63, 5), 0x000000U);
    EXPECT_EQ(Rgb(bars, 64, 5), 0x010203U);
    state.mode = 12;
    // Mode 12 runs its steps down the height: 67 div 8 = 8 rows each, so row 8 is the first of the
    // second step and row 65 lies past the last painted row, 63.
    const QImage steps = Paint(state, 20, 67);
    EXPECT_EQ(Rgb(steps, 5, 8), 0xD8D8D8U);
    EXPECT_EQ(Rgb(steps, 5, 65), 0x010203U);

    state.mode = 13;
    const QImage hatch = Paint(state, 640, 360);
    EXPECT_EQ(Rgb(hatch, 0, 100), 0xFFFFFFU);      // border
    EXPECT_EQ(Rgb(hatch, 20, 100), 0xFFFFFFU);     // x = 640 div 32
    // One pixel past the lines at x = 20 and y = 100, so it is black again.
    EXPECT_EQ(Rgb(hatch, 21, 101), 0x000000U);
    EXPECT_EQ(Rgb(hatch, 100, 20), 0xFFFFFFU);     // y = 360 div 18
    state.mode = 14;
    const QImage lattice = Paint(state, 640, 360);
    EXPECT_EQ(Rgb(lattice, 10, 10), 0xFFFFFFU);    // the diagonal from (0, 0) to (20, 20)
    EXPECT_EQ(Rgb(lattice, 630, 10), 0xFFFFFFU);   // the one from (640, 0) to (620, 20)
    // Off both diagonals of its 20 x 20 cell: 15 is not 8, and 15 + 8 is not 20.
    EXPECT_EQ(Rgb(lattice, 15, 8), 0x000000U);
}

TEST(ColorPanelPaint, Overlays)
{
    ColorPanelState state;
    state.mode = 2;
    state.overlayKind = 2;
    // Columns in the high word, rows in the low one: 3 x 2 cells of 20 x 20 on this image. Cells
    // count from 1 along the rows, so cell 4 is the first of the second row, and (5, 25) lies in
    // it.
    state.grid = 0x00030002;
    state.cell = 4;
    const QImage cell = Paint(state, 60, 40);
    EXPECT_EQ(Rgb(cell, 5, 25), 0xFFFFFFU);
    EXPECT_EQ(Rgb(cell, 5, 5), 0x000000U);
    EXPECT_EQ(Rgb(cell, 25, 25), 0x000000U);
    state.grid = 0x00000002;  // no columns
    EXPECT_EQ(Rgb(Paint(state, 60, 40), 5, 25), 0x000000U);
    // The quarters meet at (30, 20). The top right one shows the mode's white, while the top left
    // and bottom right ones are black.
    state.overlayKind = 1;
    const QImage quarters = Paint(state, 60, 40);
    EXPECT_EQ(Rgb(quarters, 5, 5), 0x000000U);
    EXPECT_EQ(Rgb(quarters, 45, 5), 0xFFFFFFU);
    EXPECT_EQ(Rgb(quarters, 45, 35), 0x000000U);
}

TEST(ColorPanelWindowHelper, CoversTheRightMonitorsAndKeepsItsValuesForLaterWindows)
{
    {
        // The only monitor is covered although it is the primary one, and a second OpenWindows
        // adds no second window.
        const ScopedMonitors one({Monitor(0, true)});
        CColorPanelWindowHelper helper;
        helper.OpenWindows();
        helper.OpenWindows();
        ASSERT_EQ(helper.Windows().size(), 1U);
        EXPECT_EQ(helper.Windows()[0]->geometry(), QRect(0, 0, 320, 180));
        EXPECT_EQ(helper.SetColorMode(9, 0), 1);
        const QImage picture = helper.Windows()[0]->grab().toImage();
        EXPECT_TRUE(picture.save(QDir(QCoreApplication::applicationDirPath() + "/..").absoluteFilePath("colour-window-mode9.png")));
        // Each bar is 320 / 8 = 40 wide, so x = 45 falls in the second, the yellow one.
        EXPECT_EQ(Rgb(picture, 45, 90), 0xFFFF00U);
    }
    {
        // With several monitors the primary is left out: the windows stand at 0 and 640, none at
        // 320.
        const ScopedMonitors three({Monitor(0, false), Monitor(320, true), Monitor(640, false)});
        CColorPanelWindowHelper helper;
        // Set while no window exists. The helper has to hold both values and give them to the
        // windows it opens afterwards.
        helper.SetGridOverlay(1, 0, 0);
        helper.BringToTop();
        helper.OpenWindows();
        ASSERT_EQ(helper.Windows().size(), 2U);
        EXPECT_EQ(helper.Windows()[0]->geometry().left(), 0);
        EXPECT_EQ(helper.Windows()[1]->geometry().left(), 640);
        EXPECT_TRUE(helper.Windows()[1]->IsTopmost());
        EXPECT_EQ(helper.Windows()[1]->state.overlayKind, 1);
        // Mode 15 keeps the overlay, another mode hides it; the set keeps its own for later windows.
        helper.SetColorMode(15, 0xFF);
        EXPECT_EQ(helper.Windows()[0]->state.overlayKind, 1);
        helper.SetColorMode(3, 0);
        EXPECT_EQ(helper.Windows()[0]->state.overlayKind, 0);
        // The reopened windows take the overlay the set holds, 1, not the 0 that mode 3 had put in
        // the closed ones.
        helper.CloseWindows();
        helper.OpenWindows();
        EXPECT_EQ(helper.Windows()[0]->state.overlayKind, 1);
        EXPECT_TRUE(helper.Windows()[0]->IsTopmost());
    }
    {
        // Declared before the monitors so that it is still there when the enumerator is removed.
        int calls = 0;
        const ScopedMonitors none({}, &calls);
        CColorPanelWindowHelper helper;
        helper.OpenWindows();
        // An enumeration that finds no monitor is run a second time. No window opens then, and
        // SetColorMode gives 0 instead of 1.
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(helper.SetColorMode(2, 0), 0);
    }
}

TEST(ColorPanelWindowHelper, TheCalculatorsViewSetsTheWindowSetsMode)
{
    const ScopedMonitors one({Monitor(0, true)});
    CColorPanelWindowHelper helper;
    helper.OpenWindows();
    CColorPanelWindowsAdapter adapter(helper);
    IColorPanelWindows& windows = adapter;
    // Called through the interface, as a user of the adapter would. Both the mode and the colour
    // must arrive in the open window's state, the colour with its byte order unchanged.
    windows.SetColorMode(kColorModeSolid, 0x00112233);
    ASSERT_EQ(helper.Windows().size(), 1U);
    EXPECT_EQ(helper.Windows()[0]->state.mode, kColorModeSolid);
    EXPECT_EQ(helper.Windows()[0]->state.color, 0x00112233U);
}
