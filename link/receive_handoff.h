// The hand-off of received bytes from a link's receive thread to the terminal window.
//
// The receive thread puts each chunk it reads into a queue and announces it (one
// announcement per chunk); the window takes the oldest chunk when it handles an
// announcement. A chunk is kept exactly as the link read it, zero bytes included, and
// every chunk reaches the window once, whole and in order.
//
// A writer never waits for the window to take a chunk: a serial line has no flow control,
// and bytes that the receive thread does not read while the window is busy are lost.
// A link that has flow control (TCP) may hold back its reads instead, while the window
// lags far behind, with waitWhileBacklogOver().
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace links {

constexpr std::size_t kReceiveBufferSize = 2048;

class ReceiveHandoff {
  public:
    // Writer: queues a chunk and announces it with `announce`.
    void put(const std::uint8_t* data, std::size_t size, const std::function<void()>& announce);
    // Writer: waits while more than `bytes` bytes wait for the window; returns false at once
    // when stop() becomes true (tested whenever the backlog shrinks, and after wakeWriters()).
    bool waitWhileBacklogOver(std::size_t bytes, const std::function<bool()>& stop);
    // Reader: appends the oldest chunk to `out`. False when no chunk waits.
    bool take(std::string& out);
    // Wakes a waiting writer so that it tests its stop condition again.
    void wakeWriters();
    // Forgets every chunk (for a new link).
    void reset();

  private:
    std::mutex mutex_;
    std::condition_variable shrunk_;
    std::deque<std::string> chunks_;
    std::size_t backlog_ = 0;  // bytes in chunks_
};

// The one hand-off of the program: at most one terminal window is open.
ReceiveHandoff& receiveHandoff();

// What a link's threads use of the terminal window.
class LinkWindow {
  public:
    virtual ~LinkWindow() = default;
    virtual void postReceived() = 0;    // a chunk waits in the hand-off
    virtual void postSendFailed() = 0;  // queued text could not be sent
    // The device went away: a TCP connection was reset or failed, or a serial port's
    // device side vanished. Once per link; not for an orderly end nor for our own close.
    virtual void postLinkLost() = 0;
};

}  // namespace links
