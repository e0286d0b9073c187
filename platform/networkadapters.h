#pragma once
// The PC's own network adapters and their IPv4 addresses, in the order the system lists them.

#include <string>
#include <vector>

struct NetworkAdapterAddress {
    std::string name;     // interface name, e.g. "eth0"
    std::string address;  // dotted IPv4 address
    std::string mask;     // dotted IPv4 mask
    bool loopback = false;
    bool hasHardwareAddress = false;
};

// One entry per IPv4 address of every adapter; empty when the list cannot be read.
std::vector<NetworkAdapterAddress> ListNetworkAdapters();
