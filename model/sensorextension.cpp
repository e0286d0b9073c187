/*
 * Looks the LED entry up afresh on every call; only an answer of 1 counts as success.
 */
#include "model/sensorextension.h"

#include "platform/meters/spyderentries.h"

bool CSensorExtension::SetLed(int on, int level)
{
    const auto setLed = m_library.GetFunction<SpyderSetLedFunction>("DC_SetLED");
    return setLed && setLed(on, level) == 1;
}
