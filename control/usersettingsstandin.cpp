/*
 * Holds one process-wide copy of the connection settings; a mutex keeps readers from seeing a
 * half-written set of values.
 */
#include "control/usersettingsstandin.h"

#include <mutex>

namespace {
std::mutex g_mutex;
ConnectionSettingValues g_values;
}  // namespace

ConnectionSettingValues GetConnectionSettingValues()
{
    std::lock_guard lock(g_mutex);
    return g_values;
}

void SetConnectionSettingValues(const ConnectionSettingValues& values)
{
    std::lock_guard lock(g_mutex);
    g_values = values;
}
