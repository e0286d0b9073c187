#pragma once
// What the calibration page's window tests share.

#include <QCoreApplication>

#include <memory>

#include "tests/view/mainwindow/mainwindowtestsupport.h"
#include "view/calibration/subcalibrationpanel.h"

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
