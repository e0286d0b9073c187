#pragma once
// The PC's own network adapters and their IPv4 addresses, in the order the system lists them.

#include <functional>
#include <string>
#include <vector>

struct NetworkAdapterAddress {
    std::string name;     // interface name, e.g. "eth0"
    std::string address;  // dotted IPv4 address
    std::string mask;     // dotted IPv4 mask
    bool loopback = false;
    bool hasHardwareAddress = false;
};

// One entry per IPv4 address of every adapter; empty when the list cannot be read. The
// installed lister answers instead of the system while one is set.
std::vector<NetworkAdapterAddress> ListNetworkAdapters();

using NetworkAdapterLister = std::function<std::vector<NetworkAdapterAddress>()>;
// Installs the lister that ListNetworkAdapters asks (an empty one restores the system's list).
void SetNetworkAdapterLister(NetworkAdapterLister lister);

// Installs a fixed adapter list for its lifetime (tests).
class ScopedNetworkAdapters {
public:
    explicit ScopedNetworkAdapters(std::vector<NetworkAdapterAddress> adapters);
    ~ScopedNetworkAdapters();
    ScopedNetworkAdapters(const ScopedNetworkAdapters&) = delete;
    ScopedNetworkAdapters& operator=(const ScopedNetworkAdapters&) = delete;
};
