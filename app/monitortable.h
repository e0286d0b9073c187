#pragma once
// The PC's monitors, as far as start-up needs them to forget window rectangles that lie outside
// the primary monitor. The user interface supplies the enumeration (SetMonitorEnumerator); the
// table is filled on first use and kept for the run.

#include "app/screenrect.h"
#include "app/usersettings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

inline constexpr uint32_t kMonitorPrimary = 1;
inline constexpr size_t kMaxMonitors = 10;

struct MonitorInfo {
    ScreenRect monitor;
    ScreenRect workArea;
    uint32_t flags = 0;  // kMonitorPrimary marks the primary monitor
    std::string deviceName;
};

class MonitorTable {
public:
    // Called once per monitor by the enumerator; false when the table is full (enumeration stops).
    bool AddMonitorToTable(const MonitorInfo& monitor);
    void Clear();
    size_t Count() const { return m_count; }
    const MonitorInfo& At(size_t index) const { return m_monitors.at(index); }

    // Fills the table when it is empty, then returns the first monitor whose flags equal
    // kMonitorPrimary, or nullptr.
    const MonitorInfo* FindPrimaryMonitor();

private:
    std::array<MonitorInfo, kMaxMonitors> m_monitors;
    size_t m_count = 0;
};

// The enumeration: calls table.AddMonitorToTable for each monitor until it returns false.
using MonitorEnumerator = std::function<void(MonitorTable& table)>;
void SetMonitorEnumerator(MonitorEnumerator enumerator);

// The program's one table.
MonitorTable& GetMonitorTable();

// Start-up check: a main-window rectangle outside the primary monitor's rectangle clears both
// window rectangles; then a layout rectangle outside it is cleared. No primary monitor: nothing.
void ForgetOffscreenWindowBounds(UserSettings& settings, const MonitorInfo* primary);
