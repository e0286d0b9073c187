/*
 * Lists the IPv4 addresses of the adapters, from the system or from an installed lister that
 * replaces it. The lister is shared by the whole process and guarded by one lock.
 */
#include "platform/networkadapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <mutex>
#include <set>

namespace {

std::string DottedText(const sockaddr* address)
{
    if (address == nullptr || address->sa_family != AF_INET) {
        return "0.0.0.0";
    }
    char text[INET_ADDRSTRLEN] = {};
    const auto* inet = reinterpret_cast<const sockaddr_in*>(address);
    return inet_ntop(AF_INET, &inet->sin_addr, text, sizeof(text)) != nullptr ? std::string(text) : "0.0.0.0";
}

std::mutex& ListerLock()
{
    static std::mutex lock;
    return lock;
}

NetworkAdapterLister& InstalledLister()
{
    static NetworkAdapterLister lister;
    return lister;
}

std::vector<NetworkAdapterAddress> ListSystemAdapters();

}  // namespace

std::vector<NetworkAdapterAddress> ListNetworkAdapters()
{
    NetworkAdapterLister lister;
    {
        // Only the copy is made under the lock. The lister runs after its release, so it may
        // itself call SetNetworkAdapterLister without a deadlock.
        const std::lock_guard lock(ListerLock());
        lister = InstalledLister();
    }
    return lister ? lister() : ListSystemAdapters();
}

void SetNetworkAdapterLister(NetworkAdapterLister lister)
{
    const std::lock_guard lock(ListerLock());
    InstalledLister() = std::move(lister);
}

ScopedNetworkAdapters::ScopedNetworkAdapters(std::vector<NetworkAdapterAddress> adapters)
{
    SetNetworkAdapterLister([adapters = std::move(adapters)] { return adapters; });
}

// Goes back to the system's list, not to a lister installed earlier, so these objects do not nest.
ScopedNetworkAdapters::~ScopedNetworkAdapters()
{
    SetNetworkAdapterLister({});
}

namespace {

std::vector<NetworkAdapterAddress> ListSystemAdapters()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return {};
    }
    // The hardware address comes in an AF_PACKET entry apart from the IPv4 ones, so a first pass
    // collects the names that have one.
    std::set<std::string> withHardwareAddress;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_PACKET) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            bool nonZero = false;
            // sll_addr holds 8 bytes, whatever length is reported. An all-zero address, as on
            // loopback, does not count.
            for (int i = 0; i < link->sll_halen && i < 8; ++i) {
                nonZero = nonZero || link->sll_addr[i] != 0;
            }
            if (nonZero) {
                withHardwareAddress.insert(entry->ifa_name);
            }
        }
    }
    std::vector<NetworkAdapterAddress> adapters;
    // An interface with two IPv4 addresses gives two adapters of the same name.
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        NetworkAdapterAddress adapter;
        adapter.name = entry->ifa_name;
        adapter.address = DottedText(entry->ifa_addr);
        adapter.mask = DottedText(entry->ifa_netmask);
        adapter.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        adapter.hasHardwareAddress = withHardwareAddress.count(adapter.name) != 0;
        adapters.push_back(std::move(adapter));
    }
    freeifaddrs(list);
    return adapters;
}

}  // namespace
