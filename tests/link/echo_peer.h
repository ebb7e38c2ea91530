// A device on loopback port 5000 that sends back what it receives and keeps it; the same
// on every system (over link_fixtures.h's LoopbackPeer).
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "link/tcp_link.h"
#include "link_fixtures.h"

namespace testing_support {

struct EchoPeer {
    // With `bufferBytes` the peer's buffers are that small, so that a stream backs up soon.
    explicit EchoPeer(int bufferBytes = 0) : peer(links::kTcpPort, bufferBytes) {}
    ~EchoPeer() { finish(); }

    // Accepts the link's connection and echoes on a thread of its own.
    void start() {
        thread = std::thread([this] {
            if (!peer.accept()) return;
            while (!closeNow) {
                const std::string got = peer.readFor(50);
                received += got;
                if (!got.empty()) peer.send(got);
            }
            peer.close();
        });
    }
    // Ends the peer; what it received may be read from then on.
    void finish() {
        closeNow = true;
        if (thread.joinable()) thread.join();
    }

    LoopbackPeer peer;
    std::string received;
    std::thread thread;
    std::atomic<bool> closeNow{false};
};

}  // namespace testing_support
