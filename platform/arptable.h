#pragma once
// The neighbour (ARP) table: the hardware address of an IPv4 neighbour. The program asks through
// this interface so that tests can answer for addresses the machine has never talked to.

#include <array>
#include <cstdint>

class IArpTable {
public:
    virtual ~IArpTable() = default;
    // addressNetworkOrder: IPv4 in network byte order. False when there is no complete entry.
    virtual bool Lookup(uint32_t addressNetworkOrder, std::array<uint8_t, 6>& mac) = 0;
};

// The table in use: the system's (/proc/net/arp) unless a test installed another.
IArpTable& GetArpTable();
void SetArpTable(IArpTable* table);  // nullptr restores the system table
