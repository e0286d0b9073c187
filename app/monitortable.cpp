/*
 * Holds up to kMaxMonitors monitors, filled by a registered callback at the first search, and
 * resets window rectangles that the primary monitor does not contain. The callback must be
 * registered before that search to have an effect on it. The mutex guards the callback alone; the
 * table has no lock of its own.
 */
#include "app/monitortable.h"

#include <mutex>

namespace {

std::mutex g_enumeratorMutex;
MonitorEnumerator g_enumerator;

}  // namespace

bool MonitorTable::AddMonitorToTable(const MonitorInfo& monitor)
{
    if (m_count >= m_monitors.size()) {
        return false;
    }
    m_monitors[m_count++] = monitor;
    return true;
}

void MonitorTable::Clear()
{
    // At checks its index against the array's size, not m_count, so old entries would stay
    // readable if only the count were reset.
    m_monitors.fill(MonitorInfo{});
    m_count = 0;
}

const MonitorInfo* MonitorTable::FindPrimaryMonitor()
{
    if (m_count < 1) {
        Clear();
        MonitorEnumerator enumerator;
        {
            std::lock_guard lock(g_enumeratorMutex);
            // The copy lets the callback run without the lock held, so it may itself call
            // SetMonitorEnumerator without a deadlock.
            enumerator = g_enumerator;
        }
        if (enumerator) {
            enumerator(*this);
        }
    }
    for (size_t i = 0; i < m_count; ++i) {
        if (m_monitors[i].flags == kMonitorPrimary) {
            return &m_monitors[i];
        }
    }
    return nullptr;
}

void SetMonitorEnumerator(MonitorEnumerator enumerator)
{
    std::lock_guard lock(g_enumeratorMutex);
    g_enumerator = std::move(enumerator);
}

MonitorTable& GetMonitorTable()
{
    static MonitorTable table;
    return table;
}

void ForgetOffscreenWindowBounds(UserSettings& settings, const MonitorInfo* primary)
{
    if (primary == nullptr) {
        return;
    }
    if (!settings.mainWindowBounds.IsInside(primary->monitor)) {
        settings.mainWindowBounds = {};
        settings.layoutWindowBounds = {};
    }
    if (!settings.layoutWindowBounds.IsInside(primary->monitor)) {
        settings.layoutWindowBounds = {};
    }
}
