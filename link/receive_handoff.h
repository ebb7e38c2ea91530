// The hand-off of received bytes from a link's receive thread to the terminal window.
//
// The receive thread puts each chunk it reads into a queue and announces it (one
// announcement per chunk); the window takes the oldest chunk when it handles an
// announcement. A chunk is kept exactly as the link read it, zero bytes included, and
// every chunk reaches the window once, whole and in order, with the time it was read.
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
    // Reader: appends the oldest chunk to `out`; `arrived`, when given, receives the time
    // the chunk was put, in milliseconds since 1970 (UTC). False when no chunk waits.
    bool take(std::string& out, std::int64_t* arrived = nullptr);
    // Wakes a waiting writer so that it tests its stop condition again.
    void wakeWriters();
    // Forgets every chunk (for a link opened again).
    void reset();

  private:
    std::mutex mutex_;
    std::condition_variable shrunk_;
    struct Chunk {
        std::string bytes;
        std::int64_t arrived;
    };
    std::deque<Chunk> chunks_;
    std::size_t backlog_ = 0;  // bytes in chunks_
};

}  // namespace links
