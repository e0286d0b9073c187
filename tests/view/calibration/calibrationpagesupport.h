#pragma once
// What the calibration page's window tests share.

#include <QCoreApplication>
#include <QImage>
#include <QThread>

#include <memory>
#include <optional>

#include "model/calibrationsensorfactory.h"
#include "model/colorpanelwindows.h"
#include "sim/meter/fakemeterfactory.h"
#include "sim/simphotometricbridge.h"
#include "sim/simphotometricdisplay.h"
#include "tests/view/mainwindow/mainwindowtestsupport.h"
#include "view/calibration/subcalibrationpanel.h"
#include "view/mainwindow/colorpanelwindowhelper.h"

// The page as the main window holds it, its message boxes answered by boxes, shown so that a
// user can press it.
inline std::unique_ptr<CSubCalibrationPanel> ShowCalibrationPage(ScriptedBoxes& boxes)
{
    auto page = std::make_unique<CSubCalibrationPanel>(24, nullptr);
    page->messageBox = boxes.Box();
    page->InitDialog();
    // The size the page has in the main window at 1024 x 768.
    page->resize(765, 618);
    page->show();
    QCoreApplication::processEvents();
    return page;
}

// The meters the page makes, while it lives, read a photometric panel that shows what the
// simulated display was told.
struct BridgedMeters {
    BridgedMeters(CSimDisplay& display, SimPhotometricDisplay::Generation generation,
                  const SimPhotometricDisplay::Panel& panel)
        : light(generation, panel), bridge(display, light)
    {
        meters.SetBeforeReading([this] { bridge.Sync(); });
    }
    BridgedMeters(const BridgedMeters&) = delete;
    BridgedMeters& operator=(const BridgedMeters&) = delete;

    SimPhotometricDisplay light;
    CSimPhotometricBridge bridge;
    CFakeMeterFactory meters{light};
    ScopedCalibrationSensorFactory useMeters{meters};
};

// Colour windows that paint straight onto the display's input.
class BridgedColourWindows : public IColorPanelWindows {
public:
    explicit BridgedColourWindows(CSimPhotometricBridge& bridge) : m_bridge(bridge) {}
    void SetColorMode(int mode, COLORREF colour) override
    {
        if (mode == kColorModeSolid)
            m_bridge.ShowPcColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
        else
            m_bridge.ShowPcColor(255, 255, 255);
    }

private:
    CSimPhotometricBridge& m_bridge;
};

// The centre pixel of the first colour window of a first-generation run or target measurement, as
// it paints itself, taken on the user-interface thread (the meter reads on the job's worker); none
// while no window is open. count: the windows open.
inline std::optional<QRgb> ColourWindowPixel(CSubCalibrationPanel* page, size_t* count = nullptr)
{
    std::optional<QRgb> pixel;
    const auto take = [&] {
        CColorPanelWindowHelper* windows = page ? page->ColorWindows() : nullptr;
        if (!windows || windows->Windows().empty())
            return;
        if (count)
            *count = windows->Windows().size();
        const QImage image = windows->Windows().front()->grab().toImage();
        pixel = image.pixel(image.width() / 2, image.height() / 2);
    };
    if (QThread::currentThread() == qApp->thread())
        take();
    else
        QMetaObject::invokeMethod(qApp, take, Qt::BlockingQueuedConnection);
    return pixel;
}
