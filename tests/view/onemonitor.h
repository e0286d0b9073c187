#pragma once
// The PC has one monitor (320 x 180, primary) while the object lives: where the colour windows of
// first-generation calibration and adjustment runs open.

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
