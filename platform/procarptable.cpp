/*
 * Finds a neighbour's MAC address by reading the table file afresh at each lookup, and keeps the
 * process-wide table that GetArpTable returns. A table given to SetArpTable is borrowed and must
 * outlive its use.
 */
#include "platform/procarptable.h"

#include <arpa/inet.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
// ATF_COM: the entry is complete (the neighbour answered).
constexpr unsigned kCompleteFlag = 0x2;
}  // namespace

bool CProcArpTable::Lookup(uint32_t addressNetworkOrder, std::array<uint8_t, 6>& mac)
{
    std::ifstream file(m_path);
    std::string line;
    if (!std::getline(file, line)) {
        return false;  // no table, or not even its heading
    }
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string ip, type, flags, hardware;
        if (!(fields >> ip >> type >> flags >> hardware)) {
            continue;
        }
        in_addr address{};
        if (inet_pton(AF_INET, ip.c_str(), &address) != 1 || address.s_addr != addressNetworkOrder) {
            continue;
        }
        // The first line with the address decides, even if incomplete. Flags are hexadecimal text:
        // 0x6 has the bit 0x2 set and passes.
        if ((std::strtoul(flags.c_str(), nullptr, 16) & kCompleteFlag) == 0) {
            return false;
        }
        unsigned bytes[6] = {};
        char tail = 0;
        // The final %c catches trailing characters: a longer address converts 7 items instead of 6
        // and is refused before mac is touched.
        if (std::sscanf(hardware.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &bytes[0], &bytes[1], &bytes[2], &bytes[3],
                        &bytes[4], &bytes[5], &tail) != 6) {
            return false;
        }
        for (size_t i = 0; i < 6; ++i) {
            mac[i] = static_cast<uint8_t>(bytes[i]);
        }
        return true;
    }
    return false;
}

namespace {
CProcArpTable g_systemTable;
std::atomic<IArpTable*> g_table{&g_systemTable};
}  // namespace

IArpTable& GetArpTable()
{
    return *g_table.load();
}

void SetArpTable(IArpTable* table)
{
    g_table.store(table != nullptr ? table : &g_systemTable);
}
