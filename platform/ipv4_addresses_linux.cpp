#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>

#include "ipv4_addresses.h"

namespace platform {

std::vector<InterfaceAddress> listIpv4Addresses() {
    std::vector<InterfaceAddress> result;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return result;
    for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
        if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) continue;
        InterfaceAddress entry;
        const auto* in = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
        std::memcpy(entry.address.data(), &in->sin_addr.s_addr, 4);
        entry.usable = (it->ifa_flags & IFF_UP) && (it->ifa_flags & IFF_RUNNING);
        entry.interfaceName = it->ifa_name ? it->ifa_name : "";
        // An address with a label ("eth0:1") belongs to the interface named before the colon.
        entry.interfaceIndex = ::if_nametoindex(entry.interfaceName.substr(0, entry.interfaceName.find(':')).c_str());
        result.push_back(entry);
    }
    ::freeifaddrs(list);
    return result;
}

}  // namespace platform
