// The device search on this machine's own interfaces and sockets.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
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
    bool bind(int socket, const platform::Ipv4& address) override {
        return platform::udpBind(socket, address, 0);
    }
    bool sendBroadcast(int socket, const std::uint8_t* data, std::size_t size) override {
        return platform::udpSendTo(socket, data, size, {255, 255, 255, 255}, kSearchPort);
    }
    void setNonBlocking(int socket) override { platform::setNonBlocking(socket); }
    long receive(int socket, std::uint8_t* buffer, std::size_t size) override {
        return platform::udpReceive(socket, buffer, size);
    }
    void close(int socket) override { platform::socketClose(socket); }
    void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    std::uint64_t nowMs() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

}  // namespace

SearchNetwork& systemSearchNetwork() {
    static SystemSearchNetwork network;
    return network;
}

}  // namespace discovery
