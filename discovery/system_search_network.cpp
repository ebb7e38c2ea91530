// The device search on this machine's own interfaces and sockets.
#include <chrono>
#include <memory>
#include <thread>

#include "device_search.h"
#include "platform/search_socket.h"
#include "search_request.h"

namespace discovery {
namespace {

// A socket's number is its index in sockets_; the list is emptied when the search's
// sockets have all been closed.
class SystemSearchNetwork final : public SearchNetwork {
  public:
    bool startup() override { return platform::socketsStart(); }
    void cleanup() override {
        sockets_.clear();
        platform::socketsStop();
    }
    std::vector<platform::InterfaceAddress> addresses() override { return platform::listIpv4Addresses(); }
    int openSocket() override {
        auto socket = std::make_unique<platform::SearchSocket>();
        if (!socket->open()) return -1;
        sockets_.push_back(std::move(socket));
        return static_cast<int>(sockets_.size() - 1);
    }
    bool enableBroadcast(int s) override { return at(s).enableBroadcast(); }
    bool bind(int s, const platform::InterfaceAddress& entry) override { return at(s).bind(entry); }
    bool sendBroadcast(int s, const std::uint8_t* data, std::size_t size) override {
        return at(s).broadcast(data, size, kSearchPort);
    }
    void setNonBlocking(int s) override { at(s).setNonBlocking(); }
    long receive(int s, std::uint8_t* buffer, std::size_t size) override { return at(s).receive(buffer, size); }
    void close(int s) override { at(s).close(); }
    void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    std::uint64_t nowMs() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

  private:
    // at() throws std::out_of_range for a number not in the list; -1 converts to a huge index and
    // is caught too.
    platform::SearchSocket& at(int s) { return *sockets_.at(static_cast<std::size_t>(s)); }
    std::vector<std::unique_ptr<platform::SearchSocket>> sockets_;
};

}  // namespace

SearchNetwork& systemSearchNetwork() {
    static SystemSearchNetwork network;
    return network;
}

}  // namespace discovery
