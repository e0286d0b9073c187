/*
 * Creates application objects through the currently installed CA-SDK server.
 */
#include "platform/meters/casdk.h"

#include <atomic>

namespace {
std::atomic<ICaSdkServer*> g_server{nullptr};
}

HRESULT CreateCaSdkApplication(std::shared_ptr<ICaSdkApplication>* application)
{
    if (!application)
        return E_POINTER;
    // Cleared first, so a failed call leaves the caller no earlier object.
    application->reset();
    ICaSdkServer* server = g_server.load();
    if (!server)
        return REGDB_E_CLASSNOTREG;
    return server->CreateApplication(application);
}

void SetCaSdkServer(ICaSdkServer* server)
{
    g_server.store(server);
}
