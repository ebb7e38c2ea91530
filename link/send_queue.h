// Bytes waiting to go out on a link, written in order by a writer thread of the link, so
// that sending never blocks the caller, however slowly the device takes the bytes.
//
// The writer thread starts with the first send and lives until the link closes. A write
// that fails drops what waits, marks the queue failed and reports it once; from then on
// every send is refused, so the caller can say so at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace links {

class SendQueue {
  public:
    // Writes all of `bytes`, on the writer thread; false when the link failed, or when a
    // close woke it.
    using Writer = std::function<bool(const std::string& bytes)>;
    // `failed` is called once, on the writer thread, when a write fails.
    SendQueue(Writer write, std::function<void()> failed)
        : write_(std::move(write)), reportFailure_(std::move(failed)) {}
    ~SendQueue() {
        close([] {});
    }

    // A new link: nothing queued, not failed.
    void open();
    // Queues the bytes. False when the link is closed or has failed: nothing was queued.
    bool push(std::string bytes);
    // Drops what waits and ends the writer thread; `wake` must make a pending write return.
    void close(const std::function<void()>& wake);
    bool failed() const;
    // Bytes queued and not yet written (those of a write under way included).
    std::size_t pending() const;
    // Drops what waits; a write under way goes on to its end. `then` runs once no write is
    // under way: at once, or on the writer thread when the write under way has ended.
    void dropQueued(std::function<void()> then = {});

    // Pacing for a device without flow control: a pause after each byte written and one
    // more after each line's end (LF, or a CR that no LF follows); none by default. With a
    // pause after each byte, bytes are written one at a time; with pauses after lines
    // only, a line at a time. The pauses end at once when the queue is closed or emptied.
    struct Pacing {
        std::chrono::milliseconds afterByte{0}, afterLine{0};
        bool operator==(const Pacing&) const = default;
    };
    void setPacing(Pacing pacing);

  private:
    void run();
    // The next piece of the front buffer to write under the pacing, and the pause after it.
    std::pair<std::size_t, std::chrono::milliseconds> nextPiece() const;

    const Writer write_;
    const std::function<void()> reportFailure_;
    mutable std::mutex mutex_;  // guards everything below
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    std::size_t pending_ = 0;  // bytes in queue_ and in the write under way
    bool writing_ = false;
    std::function<void()> afterWrite_;  // from dropQueued, while a write was under way
    bool open_ = false;
    bool failed_ = false;
    Pacing pacing_;
    std::size_t dropped_ = 0;  // how often the queue was emptied (a pause after a write ends then)
    std::thread writer_;       // started and joined by the owner's thread only
};

}  // namespace links
