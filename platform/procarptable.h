#pragma once
// The kernel's neighbour table as /proc/net/arp lists it.

#include "platform/arptable.h"

#include <string>

class CProcArpTable final : public IArpTable {
public:
    explicit CProcArpTable(std::string path = "/proc/net/arp") : m_path(std::move(path)) {}
    bool Lookup(uint32_t addressNetworkOrder, std::array<uint8_t, 6>& mac) override;

private:
    std::string m_path;
};
