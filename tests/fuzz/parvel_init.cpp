// The host's InitializeBR.dat into the first backlight pass, on a 2 x 2 wall whose image and
// Before_PV.dat are made once: the file's limits, steps and placements reach the analysis.
#include "Parvel/parvel.h"
#include "tests/Parvel/wallfixture.h"

#include <cstdio>
#include <string>

namespace {

const CWorkFolder& Wall()
{
    static const CWorkFolder folder;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The pass reports on standard output; the fuzzer's own report goes to standard error.
    if (!std::freopen("/dev/null", "w", stdout)) {
        return 1;
    }
    const FixtureWall wall = TwoByTwoWall();
    Wall().WriteBefore(wall);
    Wall().WriteImage(wall, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Wall().WriteText("InitializeBR.dat", std::string(reinterpret_cast<const char*>(data), size));
    FB_PV("01", Wall().InitPath().c_str(), Wall().Path().c_str());
    return 0;
}
