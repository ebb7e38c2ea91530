/*
 * Keeps received chunks in a ring under one mutex: the receive thread adds at the end, the window
 * takes from the head, and backlog_ counts the bytes between them. Taking chunks or resetting
 * lowers the backlog and signals shrunk_, which lets a held-back writer go on.
 */
#include "receive_handoff.h"

#include <chrono>

namespace links {

namespace {
// A ring grown larger than this (the window lagged far behind a serial line) is let go
// once it is empty, so that it does not keep the memory of a burst.
constexpr std::size_t kKeptChunks = 1024;
}  // namespace

void ReceiveHandoff::put(const std::uint8_t* data, std::size_t size, const std::function<void()>& announce) {
    using namespace std::chrono;
    const std::int64_t now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    {
        std::lock_guard lock(mutex_);
        // True for a ring without slots too (0 == 0), so it gets 16 before any modulo by its size.
        if (chunks_ == ring_.size()) {  // full: a ring twice the size, the oldest first
            std::vector<Chunk> grown(std::max<std::size_t>(16, 2 * ring_.size()));
            for (std::size_t i = 0; i < chunks_; ++i) grown[i] = std::move(ring_[(head_ + i) % ring_.size()]);
            ring_.swap(grown);
            head_ = 0;
        }
        Chunk& chunk = ring_[(head_ + chunks_) % ring_.size()];
        chunk.bytes.assign(reinterpret_cast<const char*>(data), size);
        chunk.arrived = now;
        ++chunks_;
        backlog_ += size;
    }
    // Called after the lock is released, so announce may itself take from the queue.
    announce();
}

bool ReceiveHandoff::waitWhileBacklogOver(std::size_t bytes, const std::function<bool()>& stop) {
    std::unique_lock lock(mutex_);
    shrunk_.wait(lock, [&] { return backlog_ <= bytes || stop(); });
    return !stop();
}

void ReceiveHandoff::popInto(std::string& out, std::int64_t* arrived) {
    Chunk& chunk = ring_[head_];
    backlog_ -= chunk.bytes.size();
    if (arrived) *arrived = chunk.arrived;
    if (out.empty())
        out.swap(chunk.bytes);  // the ring keeps out's buffer, for a later chunk
    else
        out += chunk.bytes;
    chunk.bytes.clear();
    head_ = (head_ + 1) % ring_.size();
    --chunks_;
}

bool ReceiveHandoff::take(std::string& out, std::int64_t* arrived) {
    // Takes over an oversized ring, so that its memory is freed after the lock is released.
    std::vector<Chunk> released;
    {
        std::lock_guard lock(mutex_);
        if (chunks_ == 0) return false;
        popInto(out, arrived);
        if (chunks_ == 0 && ring_.size() > kKeptChunks) released.swap(ring_), head_ = 0;
    }
    shrunk_.notify_all();
    return true;
}

std::size_t ReceiveHandoff::take(std::vector<Chunk>& into, std::size_t mostBytes) {
    std::size_t n = 0, bytes = 0;
    std::vector<Chunk> released;
    {
        std::lock_guard lock(mutex_);
        // With mostBytes 5000 and three chunks of 2048, two are taken, as a third would make 6144.
        // The first goes whatever its size.
        while (chunks_ > 0 && (n == 0 || bytes + ring_[head_].bytes.size() <= mostBytes)) {
            if (into.size() == n) into.emplace_back();
            Chunk& to = into[n++];
            bytes += ring_[head_].bytes.size();
            to.bytes.clear();
            popInto(to.bytes, &to.arrived);
        }
        if (chunks_ == 0 && ring_.size() > kKeptChunks) released.swap(ring_), head_ = 0;
    }
    if (n > 0) shrunk_.notify_all();
    return n;
}

// Taking the lock keeps the notice from falling between a writer's test of stop() and its wait,
// where it would be lost.
void ReceiveHandoff::wakeWriters() {
    { std::lock_guard lock(mutex_); }
    shrunk_.notify_all();
}

void ReceiveHandoff::reset() {
    {
        std::lock_guard lock(mutex_);
        // The slots keep their old buffers, which put overwrites.
        head_ = chunks_ = backlog_ = 0;
    }
    shrunk_.notify_all();
}

}  // namespace links
