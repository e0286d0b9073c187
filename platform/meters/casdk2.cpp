/*
 * Connects each CASDK2Ca200 object through the installed back-end; AutoConnect must succeed before
 * get_Cas can.
 */
#include "platform/meters/casdk2.h"

#include <atomic>

namespace {
std::atomic<ICasdk2Backend*> g_backend{nullptr};
}

void SetCasdk2Backend(ICasdk2Backend* backend)
{
    g_backend.store(backend);
}

CASDK2Ca200::CASDK2Ca200() = default;
CASDK2Ca200::~CASDK2Ca200() = default;

int CASDK2Ca200::AutoConnect()
{
    m_cas.reset();
    ICasdk2Backend* backend = g_backend.load();
    if (!backend)
        return kCasdk2NotConnected;
    const int result = backend->AutoConnect(&m_cas);
    // Success without a connection is turned into an error, so 0 guarantees get_Cas an object.
    if (result == 0 && !m_cas)
        return kCasdk2NotConnected;
    return result;
}

int CASDK2Ca200::get_Cas(CASDK2Cas** cas)
{
    if (!cas || !m_cas)
        return kCasdk2NotConnected;
    *cas = m_cas.get();
    return 0;
}
