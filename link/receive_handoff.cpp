#include "receive_handoff.h"

#include <chrono>

namespace links {

void ReceiveHandoff::put(const std::uint8_t* data, std::size_t size, const std::function<void()>& announce) {
    {
        std::lock_guard lock(mutex_);
        using namespace std::chrono;
        chunks_.push_back({std::string(reinterpret_cast<const char*>(data), size),
                           duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count()});
        backlog_ += size;
    }
    announce();
}

bool ReceiveHandoff::waitWhileBacklogOver(std::size_t bytes, const std::function<bool()>& stop) {
    std::unique_lock lock(mutex_);
    shrunk_.wait(lock, [&] { return backlog_ <= bytes || stop(); });
    return !stop();
}

bool ReceiveHandoff::take(std::string& out, std::int64_t* arrived) {
    {
        std::lock_guard lock(mutex_);
        if (chunks_.empty()) return false;
        Chunk& chunk = chunks_.front();
        backlog_ -= chunk.bytes.size();
        if (out.empty())
            out.swap(chunk.bytes);
        else
            out += chunk.bytes;
        if (arrived) *arrived = chunk.arrived;
        chunks_.pop_front();
    }
    shrunk_.notify_all();
    return true;
}

void ReceiveHandoff::wakeWriters() {
    { std::lock_guard lock(mutex_); }
    shrunk_.notify_all();
}

void ReceiveHandoff::reset() {
    {
        std::lock_guard lock(mutex_);
        chunks_.clear();
        backlog_ = 0;
    }
    shrunk_.notify_all();
}

}  // namespace links
