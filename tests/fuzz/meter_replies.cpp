// What a colour meter's measuring program prints: its port list and its reading lines.
#include "platform/meters/argyll/spotreadsession.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const SpotreadPort& port : ParseSpotreadPorts(text)) {
        if (port.path.size() > text.size() || port.name.size() > text.size())
            std::abort();
    }
    SpotreadXyz xyz;
    if (ParseSpotreadResult(text, xyz) && !(std::isfinite(xyz.X) && std::isfinite(xyz.Y) && std::isfinite(xyz.Z)))
        std::abort();
    return 0;
}
