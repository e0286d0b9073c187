// The kernel's neighbour table (/proc/net/arp) into its reader.
#include "platform/procarptable.h"
#include "tests/fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CProcArpTable table(FuzzInputFile("arp", data, size));
    std::array<uint8_t, 6> mac{};
    for (uint32_t address : {0x0100007Fu, 0x0A01A8C0u, 0u}) {
        table.Lookup(address, mac);
    }
    return 0;
}
