/*
 * Defines the shared atomic values and the scope guard that swaps one temporarily; nested guards
 * must end in reverse order.
 */
#include "app/appglobals.h"

std::atomic<int> ModelType{kInitialModelType};
std::atomic<int> ConnectionMode{kConnectionModeNone};
std::atomic<int> ServiceMode{0};
std::atomic<int> AutoTransfer{0};

ScopedAppValue::ScopedAppValue(std::atomic<int>& value, int newValue)
    : m_value(value), m_saved(value.exchange(newValue))
{
}

ScopedAppValue::~ScopedAppValue()
{
    m_value.store(m_saved);
}
