/*
 * Sends buffers in order from a writer thread that the first push after an open starts. The mutex
 * guards the state but is released during a write, so that pushes and drops need not wait for a
 * slow device. A failed write empties the queue, is reported once and makes push refuse until the
 * next open.
 */
#include "send_queue.h"

namespace links {

void SendQueue::open() {
    close([] {});  // the writer of a link before, if it was not closed
    std::lock_guard lock(mutex_);
    queue_.clear();
    pending_ = 0;
    afterWrite_ = nullptr;
    open_ = true;
    failed_ = false;
}

bool SendQueue::push(std::string bytes) {
    std::lock_guard lock(mutex_);
    if (!open_ || failed_) return false;
    pending_ += bytes.size();
    queue_.push_back(std::move(bytes));
    if (!writer_.joinable()) writer_ = std::thread([this] { run(); });
    changed_.notify_all();
    return true;
}

void SendQueue::setPacing(Pacing pacing) {
    std::lock_guard lock(mutex_);
    pacing_ = pacing;
}

std::pair<std::size_t, std::chrono::milliseconds> SendQueue::nextPiece() const {
    const std::string& front = queue_.front();
    // "\r\n" ends a line once, at the '\n'. A '\r' at the buffer's end counts as a line end, since
    // the next buffer is not looked at.
    const auto lineEnd = [&front](std::size_t i) {
        return front[i] == '\n' || (front[i] == '\r' && (i + 1 >= front.size() || front[i + 1] != '\n'));
    };
    if (pacing_.afterByte.count() > 0)
        return {1, pacing_.afterByte + (lineEnd(0) ? pacing_.afterLine : std::chrono::milliseconds{0})};
    if (pacing_.afterLine.count() > 0)
        for (std::size_t i = 0; i < front.size(); ++i)
            if (lineEnd(i)) return {i + 1, pacing_.afterLine};
    return {front.size(), std::chrono::milliseconds{0}};
}

void SendQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return !queue_.empty() || !open_; });
        if (!open_) return;
        // The whole buffer, or its next piece under the pacing (the rest stays queued).
        const auto [size, pause] = nextPiece();
        std::string bytes;
        if (size == queue_.front().size()) {
            bytes = std::move(queue_.front());
            queue_.pop_front();
        } else {
            bytes = queue_.front().substr(0, size);
            queue_.front().erase(0, size);
        }
        writing_ = true;
        lock.unlock();
        const bool written = write_(bytes);
        lock.lock();
        writing_ = false;
        if (!open_) return;  // the close woke the write: nothing to report
        // Reached only while open: close sets pending_ to 0, and subtracting after that would wrap
        // round.
        pending_ -= bytes.size();
        if (afterWrite_) {
            // Runs without the lock, so it may push or drop; it must not close the queue, which
            // would join this very thread.
            const std::function<void()> then = std::move(afterWrite_);
            afterWrite_ = nullptr;
            lock.unlock();
            then();
            lock.lock();
        }
        if (!written) {
            failed_ = true;
            queue_.clear();
            pending_ = 0;
            lock.unlock();
            reportFailure_();
            return;
        }
        if (pause.count() > 0) {
            // A push notifies changed_ too; the count lets only a drop or a close cut the pause
            // short.
            const std::size_t dropped = dropped_;
            changed_.wait_for(lock, pause, [&] { return !open_ || dropped_ != dropped; });
        }
    }
}

void SendQueue::close(const std::function<void()>& wake) {
    {
        std::lock_guard lock(mutex_);
        open_ = false;
        queue_.clear();
        pending_ = 0;
    }
    changed_.notify_all();
    // Has to free a writer held up in write_, or the join would wait for it.
    wake();
    if (writer_.joinable()) writer_.join();
}

bool SendQueue::failed() const {
    std::lock_guard lock(mutex_);
    return failed_;
}

void SendQueue::dropQueued(std::function<void()> then) {
    {
        std::lock_guard lock(mutex_);
        // A piece being written has left the queue; its bytes stay in pending_ until run subtracts
        // them.
        for (const std::string& bytes : queue_) pending_ -= bytes.size();
        queue_.clear();
        ++dropped_;
        changed_.notify_all();
        if (writing_) {
            // The writer thread calls it once the write under way returns.
            afterWrite_ = std::move(then);
            return;
        }
    }
    if (then) then();
}

std::size_t SendQueue::pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

}  // namespace links
