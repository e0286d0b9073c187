// The request line of the simulator's camera scene: whatever a client sends, a parsed request
// keeps its numbers within the bounds the renderer takes.
#include "sim/simsceneserver.h"

#include <cmath>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    const auto request = CSimSceneServer::ParseRequest(line);
    if (request && (line.size() > CSimSceneServer::kMaxRequestLine || !std::isfinite(request->shot.iso) ||
                    request->shot.iso < 1.0 || request->shot.shutterSeconds <= 0.0 ||
                    request->shot.shutterSeconds > 3600.0 || request->shot.fNumber < 0.5 ||
                    request->shot.fNumber > 128.0 ||
                    request->shot.raw != (request->kind == CSimSceneServer::RequestKind::Raw))) {
        __builtin_trap();
    }
    return 0;
}
