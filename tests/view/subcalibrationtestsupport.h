#pragma once
// For the calibration page's first-generation runs: the PC has one monitor (320 x 180, primary),
// on which the colour window opens, while the object lives.

#include "app/monitortable.h"

class ScopedOneMonitor {
public:
    ScopedOneMonitor()
    {
        SetMonitorEnumerator([](MonitorTable& table) {
            MonitorInfo info;
            info.monitor = {0, 0, 320, 180};
            info.workArea = info.monitor;
            info.flags = kMonitorPrimary;
            table.AddMonitorToTable(info);
        });
        GetMonitorTable().Clear();
    }
    ~ScopedOneMonitor()
    {
        SetMonitorEnumerator(nullptr);
        GetMonitorTable().Clear();
    }
    ScopedOneMonitor(const ScopedOneMonitor&) = delete;
    ScopedOneMonitor& operator=(const ScopedOneMonitor&) = delete;
};
