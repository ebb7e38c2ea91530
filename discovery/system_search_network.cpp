// The device search on this machine's own interfaces and sockets.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "device_search.h"
#include "platform/udp_socket.h"
#include "search_request.h"

namespace discovery {
namespace {

class SystemSearchNetwork final : public SearchNetwork {
  public:
    // Sockets need no start-up here; a probe tells whether IPv4 datagram sockets exist.
    bool startup() override {
        const int probe = platform::udpOpen();
        if (probe < 0) return false;
        ::close(probe);
        return true;
    }
    void cleanup() override {}
    std::vector<platform::InterfaceAddress> addresses() override {
        return platform::listIpv4Addresses();
    }
    int openSocket() override { return platform::udpOpen(); }
    bool enableBroadcast(int socket) override { return platform::udpEnableBroadcast(socket); }
    // A socket bound to one address receives no broadcast here, and a device that answers
    // from outside the PC's subnet has to answer by broadcast. So the socket is bound to
    // every address, each request names its source address and interface, and only the
    // datagrams that arrive on that interface count.
    bool bind(int socket, const platform::InterfaceAddress& entry) override {
        if (entry.interfaceIndex == 0 || !platform::udpTellArrivalInterface(socket) ||
            !platform::udpBind(socket, {0, 0, 0, 0}, 0))
            return false;
        source_ = entry.address;
        interfaceIndex_ = entry.interfaceIndex;
        return true;
    }
    bool sendBroadcast(int socket, const std::uint8_t* data, std::size_t size) override {
        return platform::udpSendVia(socket, data, size, {255, 255, 255, 255}, kSearchPort,
                                    interfaceIndex_, source_);
    }
    void setNonBlocking(int socket) override { platform::setNonBlocking(socket); }
    long receive(int socket, std::uint8_t* buffer, std::size_t size) override {
        for (;;) {
            unsigned arrival = 0;
            const long got = platform::udpReceive(socket, buffer, size, nullptr, nullptr, &arrival);
            if (got < 0 || arrival == interfaceIndex_) return got;
            std::memset(buffer, 0, size);  // another interface's datagram leaves no trace
        }
    }
    void close(int socket) override { platform::socketClose(socket); }
    void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    std::uint64_t nowMs() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

  private:
    // The entry that the one socket of the moment searches from.
    platform::Ipv4 source_{};
    unsigned interfaceIndex_ = 0;
};

}  // namespace

SearchNetwork& systemSearchNetwork() {
    static SystemSearchNetwork network;
    return network;
}

}  // namespace discovery
