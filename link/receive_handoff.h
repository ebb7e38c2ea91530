// The hand-off of received bytes from a link's receive thread to the terminal window.
//
// The receive thread puts each chunk it reads into a queue and announces it (one
// announcement per chunk); the window takes the oldest chunks when it handles an
// announcement, one at a time or several under one lock. A chunk is kept exactly as the
// link read it, zero bytes included, and every chunk reaches the window once, whole and
// in order, with the time it was read.
//
// The queue is a ring of chunks whose buffers are used again: a chunk taken gives the
// ring the taker's spent buffer in its place, so that a steady stream allocates nothing
// per chunk.
//
// A writer never waits for the window to take a chunk: a serial line has no flow control,
// and bytes that the receive thread does not read while the window is busy are lost.
// A link that has flow control (TCP) may hold back its reads instead, while the window
// lags far behind, with waitWhileBacklogOver().
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace links {

constexpr std::size_t kReceiveBufferSize = 2048;

class ReceiveHandoff {
  public:
    struct Chunk {
        std::string bytes;
        std::int64_t arrived = 0;  // milliseconds since 1970 (UTC)
    };

    // Writer: queues a chunk and announces it with `announce`.
    void put(const std::uint8_t* data, std::size_t size, const std::function<void()>& announce);
    // Writer: waits while more than `bytes` bytes wait for the window; returns false at once
    // when stop() becomes true (tested whenever the backlog shrinks, and after wakeWriters()).
    bool waitWhileBacklogOver(std::size_t bytes, const std::function<bool()>& stop);
    // Reader: appends the oldest chunk to `out`; `arrived`, when given, receives the time
    // the chunk was put, in milliseconds since 1970 (UTC). False when no chunk waits.
    bool take(std::string& out, std::int64_t* arrived = nullptr);
    // Reader: moves the oldest chunks into the first entries of `into`, as many as wait
    // but no more than `mostBytes` bytes of them (one at least), and returns how many.
    // The buffers `into` held go to the ring for the writer's next chunks.
    std::size_t take(std::vector<Chunk>& into, std::size_t mostBytes);
    // Wakes a waiting writer so that it tests its stop condition again.
    void wakeWriters();
    // Forgets every chunk (for a link opened again).
    void reset();

  private:
    // Takes the oldest chunk out of the ring, under the lock; see take().
    void popInto(std::string& out, std::int64_t* arrived);

    std::mutex mutex_;
    std::condition_variable shrunk_;
    std::vector<Chunk> ring_;  // chunks_ chunks from head_ on, round the end
    std::size_t head_ = 0, chunks_ = 0;
    std::size_t backlog_ = 0;  // bytes in the chunks waiting
};

}  // namespace links
