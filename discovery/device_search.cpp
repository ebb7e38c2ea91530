#include "device_search.h"

#include <array>

#include "device_rows.h"
#include "res/strings.h"
#include "search_reply.h"
#include "search_request.h"

namespace discovery {

std::array<DeviceRecord, kDeviceTableSize> deviceTable{};

namespace {

constexpr int kEmptyPollLimit = 20;
constexpr int kEmptyPollSleepMs = 100;
// A stream of datagrams without the marker costs neither a poll nor a sleep, so without
// this bound a flood of junk could hold the search on one address for ever. Twenty empty
// polls take about 2000 ms; this bound lies well beyond that and only cuts a flood short.
constexpr std::uint64_t kReceivePhaseLimitMs = 4000;

// Collects replies on one socket into deviceTable from index `count` on.
void receiveReplies(SearchNetwork& network, int socket, const platform::Ipv4& interfaceAddress,
                    std::uint32_t& count) {
    std::array<std::uint8_t, kSearchReceiveSize> buffer;
    const std::uint64_t start = network.nowMs();
    int emptyPolls = 0;
    do {
        buffer.fill(0);
        const long got = network.receive(socket, buffer.data(), buffer.size());
        if (got <= 0) {
            ++emptyPolls;
            network.sleepMs(kEmptyPollSleepMs);
        } else if (parseSearchReply(buffer, deviceTable[count])) {
            deviceTable[count].interfaceAddress = interfaceAddress;
            ++count;
        }
    } while (count < kDeviceTableSize && emptyPolls < kEmptyPollLimit &&
             network.nowMs() - start < kReceivePhaseLimitMs);
}

}  // namespace

std::uint32_t searchDevices(SearchView& view, SearchNetwork& network) {
    // The password is taken before the list is emptied: emptying it may change the
    // selection, and a selection change empties the password.
    const std::u16string password = view.searchPassword();
    view.clearSerialPorts();
    view.clearDeviceRows();
    view.clearSelectedDevice();
    std::uint32_t count = 0;

    if (!network.startup()) {
        view.showMessage(res::IDS_SOCKET_CREATE_FAILED);
        return 0;
    }

    // A password that has no byte form sends no request: the list stays empty.
    SearchRequest request;
    const bool requestUsable = buildSearchRequest(password, request);

    for (const auto& entry :
         requestUsable ? network.addresses() : std::vector<platform::InterfaceAddress>{}) {
        if (!entry.usable) continue;
        const int socket = network.openSocket();
        if (socket < 0) break;
        if (!network.enableBroadcast(socket) || !network.bind(socket, entry) ||
            !network.sendBroadcast(socket, request.data(), request.size())) {
            network.close(socket);
            break;
        }
        network.setNonBlocking(socket);
        receiveReplies(network, socket, entry.address, count);
        network.close(socket);
        if (count >= kDeviceTableSize) break;
    }
    network.cleanup();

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
