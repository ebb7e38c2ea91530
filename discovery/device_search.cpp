#include "device_search.h"

#include <array>
#include <vector>

#include "device_rows.h"
#include "platform/trace.h"
#include "res/strings.h"
#include "search_reply.h"
#include "search_request.h"

namespace discovery {

std::array<DeviceRecord, kDeviceTableSize> deviceTable{};

namespace {

std::string dotted(const platform::Ipv4& a) {
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
}

// How long the search listens, measured by the clock from the moment every request has
// gone out: no number of datagrams, empty or not, shortens it.
constexpr std::uint64_t kListenMs = 2000;
constexpr int kIdleSleepMs = 100;

// One usable address being searched from: its socket and the devices that answered there,
// in arrival order.
struct Listener {
    int socket;
    platform::Ipv4 address;
    std::vector<DeviceRecord> found;
};

// The table lists the replies address by address, in arrival order, up to four. A
// listener still matters while it could add a row: it has fewer than four replies and
// the addresses before it have fewer than four in all.
bool matters(const std::vector<Listener>& listeners, std::size_t k) {
    std::size_t before = 0;
    for (std::size_t j = 0; j < k; ++j) before += listeners[j].found.size();
    return before < kDeviceTableSize && listeners[k].found.size() < kDeviceTableSize;
}

// Listens on every socket at once. Whatever arrives, of any length, is read on at once;
// only when no socket had anything does the search sleep.
void receiveReplies(SearchNetwork& network, std::vector<Listener>& listeners) {
    std::array<std::uint8_t, kSearchReceiveSize> buffer;
    const std::uint64_t start = network.nowMs();
    while (network.nowMs() - start < kListenMs) {
        bool arrived = false, anyMatters = false;
        for (std::size_t k = 0; k < listeners.size(); ++k) {
            if (!matters(listeners, k)) continue;
            anyMatters = true;
            Listener& l = listeners[k];
            buffer.fill(0);
            if (network.receive(l.socket, buffer.data(), buffer.size()) < 0) continue;
            arrived = true;
            DeviceRecord record;
            if (parseSearchReply(buffer, record)) {
                record.interfaceAddress = l.address;
                l.found.push_back(record);
                platform::trace("search", "a reply on " + dotted(l.address) + ": " + formatIpAddress(record) + " " +
                                              formatMacAddress(record));
            } else {
                platform::trace("search", "a datagram on " + dotted(l.address) + " that is no reply");
            }
        }
        if (!anyMatters) return;
        if (!arrived) network.sleepMs(kIdleSleepMs);
    }
}

// Opens a socket on each usable address in order and sends its one request; the first
// address that fails ends the set-up, and the addresses before it are still searched.
std::vector<Listener> sendRequests(SearchNetwork& network, const SearchRequest& request) {
    std::vector<Listener> listeners;
    for (const auto& entry : network.addresses()) {
        if (!entry.usable) continue;
        const int socket = network.openSocket();
        if (socket < 0) {
            platform::trace("search",
                            "no socket for " + dotted(entry.address) + ": the addresses after it are not searched");
            break;
        }
        if (!network.enableBroadcast(socket) || !network.bind(socket, entry) ||
            !network.sendBroadcast(socket, request.data(), request.size())) {
            platform::trace("search", "the request could not go out from " + dotted(entry.address) +
                                          ": the addresses after it are not searched");
            network.close(socket);
            break;
        }
        platform::trace("search", "the request went out from " + dotted(entry.address));
        network.setNonBlocking(socket);
        listeners.push_back({socket, entry.address, {}});
    }
    return listeners;
}

}  // namespace

std::uint32_t searchDevices(SearchView& view, SearchNetwork& network) {
    // The password is taken before the list is emptied: emptying it may change the
    // selection, and a selection change empties the password.
    const std::u16string password = view.searchPassword();
    view.clearSerialPorts();
    view.clearDeviceRows();
    view.clearSelectedDevice();

    platform::trace("search", "started");
    if (!network.startup()) {
        platform::trace("search", "the network could not be started");
        view.showMessage(res::IDS_SOCKET_CREATE_FAILED);
        return 0;
    }

    // A password that has no byte form sends no request: the list stays empty. (The trace
    // never holds the password.)
    SearchRequest request;
    std::vector<Listener> listeners;
    if (buildSearchRequest(password, request))
        listeners = sendRequests(network, request);
    else
        platform::trace("search", "the password has no byte form: nothing is sent");
    receiveReplies(network, listeners);
    std::uint32_t count = 0;
    for (const Listener& l : listeners) {
        for (const DeviceRecord& record : l.found)
            if (count < kDeviceTableSize) deviceTable[count++] = record;
        network.close(l.socket);
    }
    network.cleanup();
    platform::trace("search", "ended: " + std::to_string(count) + " listed");

    fillDeviceList(view, deviceTable.data(), count);
    return count;
}

void fillDeviceList(SearchView& view, const DeviceRecord* first, std::uint32_t count) {
    for (std::uint32_t k = 0; k < count; ++k) {
        view.insertDeviceRow(static_cast<int>(k), formatIpAddress(first[k]));
        view.setDeviceRowMac(static_cast<int>(k), formatMacAddress(first[k]));
    }
}

}  // namespace discovery
