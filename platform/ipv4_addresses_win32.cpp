// winsock2.h goes before the headers that would bring in the older winsock.h.
#include <winsock2.h>

#include <iphlpapi.h>

#include <cstring>

#include "ipv4_addresses.h"

namespace platform {

std::vector<InterfaceAddress> listIpv4Addresses() {
    std::vector<InterfaceAddress> result;
    ULONG size = 0;
    // Called without a buffer, the function only reports the size it needs; any other outcome ends
    // in an empty list.
    if (::GetIpAddrTable(nullptr, &size, FALSE) != ERROR_INSUFFICIENT_BUFFER) return result;
    std::vector<unsigned char> buffer(size);
    auto* table = reinterpret_cast<MIB_IPADDRTABLE*>(buffer.data());
    // If the table outgrew the buffer between the two calls, this one fails and the list is empty
    // too.
    if (::GetIpAddrTable(table, &size, FALSE) != NO_ERROR) return result;
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_IPADDRROW& row = table->table[i];
        InterfaceAddress entry;
        std::memcpy(entry.address.data(), &row.dwAddr, 4);
        entry.usable = !(row.wType & (MIB_IPADDR_DISCONNECTED | MIB_IPADDR_DELETED));
        // The table gives no names, so interfaceName stays empty here.
        entry.interfaceIndex = row.dwIndex;
        result.push_back(entry);
    }
    return result;
}

}  // namespace platform
