#include "platform/devicefailure.h"

#include <mutex>

namespace {

std::mutex g_mutex;
std::string g_reason;

}  // namespace

void NoteDeviceFailure(const std::string& reason)
{
    const std::lock_guard lock(g_mutex);
    g_reason = reason;
}

std::string TakeDeviceFailure()
{
    const std::lock_guard lock(g_mutex);
    std::string reason;
    reason.swap(g_reason);
    return reason;
}

// Found by name by the camera module and the Spyder libraries; the program exports it.
extern "C" __attribute__((visibility("default"))) void QuilvaneDeviceFailure(const char* reason)
{
    if (reason != nullptr)
        NoteDeviceFailure(reason);
}
