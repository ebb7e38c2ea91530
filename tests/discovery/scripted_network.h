// A network for the device search whose addresses, datagrams and failures a test scripts,
// with a clock that moves only when the search sleeps or receives.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "discovery/device_search.h"

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

struct SentRequest {
    platform::Ipv4 from;
    Bytes data;
};

class ScriptedNetwork final : public discovery::SearchNetwork {
  public:
    std::vector<platform::InterfaceAddress> table;
    // Datagrams waiting for the socket bound to an address, in arrival order.
    std::map<platform::Ipv4, std::deque<Bytes>> datagrams;
    // Datagrams that arrive later: at a time of the scripted clock, for an address.
    std::multimap<std::uint64_t, std::pair<platform::Ipv4, Bytes>> later;
    bool startupFails = false;
    std::optional<platform::Ipv4> bindFailsOn, sendFailsOn;
    int broadcastFailsAtSocket = -1;  // the broadcast option fails on the n-th socket
    int openFailsAtSocket = -1;       // the n-th socket (from 0) cannot be opened
    bool endlessJunkFlood = false;    // every receive returns a datagram without the marker
    int realSleepMs = 0;              // each sleep also takes this long in real time

    std::vector<SentRequest> sent;
    std::vector<platform::Ipv4> boundAddresses;
    int opened = 0, closed = 0, cleanups = 0, sleeps = 0, emptyReceives = 0;
    std::map<int, int> closesPerSocket;
    std::uint64_t clock = 0;

    bool startup() override { return !startupFails; }
    void cleanup() override { ++cleanups; }
    std::vector<platform::InterfaceAddress> addresses() override { return table; }
    int openSocket() override {
        if (opened == openFailsAtSocket) return -1;
        return 100 + opened++;
    }
    bool enableBroadcast(int s) override { return s - 100 != broadcastFailsAtSocket; }
    bool bind(int s, const platform::InterfaceAddress& entry) override {
        const platform::Ipv4& a = entry.address;
        if (bindFailsOn && a == *bindFailsOn) return false;
        bindings_[s] = a;
        boundAddresses.push_back(a);
        return true;
    }
    bool sendBroadcast(int s, const std::uint8_t* data, std::size_t size) override {
        if (sendFailsOn && bound(s) == *sendFailsOn) return false;
        sent.push_back({bound(s), Bytes(data, data + size)});
        return true;
    }
    void setNonBlocking(int) override {}
    long receive(int s, std::uint8_t* buffer, std::size_t size) override {
        clock += 1;
        if (endlessJunkFlood) {
            buffer[0] = 'x';
            return 1;
        }
        while (!later.empty() && later.begin()->first <= clock) {
            datagrams[later.begin()->second.first].push_back(later.begin()->second.second);
            later.erase(later.begin());
        }
        auto& queue = datagrams[bound(s)];
        if (queue.empty()) {
            ++emptyReceives;
            return -1;
        }
        Bytes d = std::move(queue.front());
        queue.pop_front();
        const std::size_t n = std::min(size, d.size());
        std::copy(d.begin(), d.begin() + n, buffer);
        if (n == 0) ++emptyReceives;
        return static_cast<long>(n);
    }
    void close(int s) override {
        ++closed;
        ++closesPerSocket[s];
    }
    void sleepMs(int ms) override {
        if (realSleepMs) std::this_thread::sleep_for(std::chrono::milliseconds(realSleepMs));
        ++sleeps;
        clock += ms;
    }
    std::uint64_t nowMs() override { return clock; }

  private:
    platform::Ipv4 bound(int s) { return bindings_.count(s) ? bindings_[s] : platform::Ipv4{}; }
    std::map<int, platform::Ipv4> bindings_;
};

// A view that records what the search did to the window.
class RecordingView final : public discovery::SearchView {
  public:
    std::u16string password;
    std::vector<std::pair<std::string, std::string>> rows;
    std::vector<int> messages;
    std::vector<std::string> calls;
    bool rowsOutOfOrder = false;

    std::u16string searchPassword() override { return password; }
    void clearSerialPorts() override { calls.push_back("clearSerialPorts"); }
    void clearDeviceRows() override {
        calls.push_back("clearDeviceRows");
        rows.clear();
    }
    void clearSelectedDevice() override { calls.push_back("clearSelectedDevice"); }
    void insertDeviceRow(int row, const std::string& ip) override {
        if (row != static_cast<int>(rows.size())) rowsOutOfOrder = true;
        rows.push_back({ip, ""});
    }
    void setDeviceRowMac(int row, const std::string& mac) override { rows.at(row).second = mac; }
    void showMessage(int id) override { messages.push_back(id); }
};

// A reply datagram: optional bytes before the marker, then the marker and its fields.
inline Bytes reply(platform::Ipv4 ip, std::uint8_t macLast, std::uint8_t kind = 1, Bytes before = {}) {
    Bytes d = std::move(before);
    Bytes body(49, 0);
    body[0] = 'I', body[1] = 'A', body[2] = 'M', body[3] = 'I';
    const std::uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, macLast};
    std::copy(mac, mac + 6, body.begin() + 4);
    std::copy(ip.begin(), ip.end(), body.begin() + 11);
    body[44] = 0x44;
    body[45] = 0x45;
    body[48] = kind;
    d.insert(d.end(), body.begin(), body.end());
    return d;
}

}  // namespace testing_support
