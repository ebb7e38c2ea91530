// The device search on this machine's own interfaces and sockets.
#include <chrono>
#include <thread>

#include "device_search.h"
#include "platform/search_socket.h"
#include "search_request.h"

namespace discovery {
namespace {

// The search holds one socket at a time: its number is always 0.
class SystemSearchNetwork final : public SearchNetwork {
  public:
    bool startup() override { return platform::socketsStart(); }
    void cleanup() override { platform::socketsStop(); }
    std::vector<platform::InterfaceAddress> addresses() override {
        return platform::listIpv4Addresses();
    }
    int openSocket() override { return socket_.open() ? 0 : -1; }
    bool enableBroadcast(int) override { return socket_.enableBroadcast(); }
    bool bind(int, const platform::InterfaceAddress& entry) override { return socket_.bind(entry); }
    bool sendBroadcast(int, const std::uint8_t* data, std::size_t size) override {
        return socket_.broadcast(data, size, kSearchPort);
    }
    void setNonBlocking(int) override { socket_.setNonBlocking(); }
    long receive(int, std::uint8_t* buffer, std::size_t size) override {
        return socket_.receive(buffer, size);
    }
    void close(int) override { socket_.close(); }
    void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    std::uint64_t nowMs() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

  private:
    platform::SearchSocket socket_;
};

}  // namespace

SearchNetwork& systemSearchNetwork() {
    static SystemSearchNetwork network;
    return network;
}

}  // namespace discovery
