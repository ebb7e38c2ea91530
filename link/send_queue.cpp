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

void SendQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return !queue_.empty() || !open_; });
        if (!open_) return;
        const std::string bytes = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        lock.unlock();
        const bool written = write_(bytes);
        lock.lock();
        writing_ = false;
        if (!open_) return;  // the close woke the write: nothing to report
        pending_ -= bytes.size();
        if (afterWrite_) {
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
        for (const std::string& bytes : queue_) pending_ -= bytes.size();
        queue_.clear();
        if (writing_) {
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
