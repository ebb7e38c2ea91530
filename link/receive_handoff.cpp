#include "receive_handoff.h"

#include <cstring>

namespace links {

bool ReceiveHandoff::waitUntilFree(const std::function<bool()>& stop) {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return !announced_ || stop(); });
    return !stop();
}

void ReceiveHandoff::put(const std::uint8_t* data, std::size_t size,
                         const std::function<void()>& announce) {
    {
        std::lock_guard lock(mutex_);
        std::memset(receiveBuffer_, 0, sizeof receiveBuffer_);
        std::memcpy(receiveBuffer_, data, std::min(size, sizeof receiveBuffer_));
        announced_ = true;
    }
    announce();
}

void ReceiveHandoff::take(std::string& out) {
    {
        std::lock_guard lock(mutex_);
        const auto* chars = reinterpret_cast<const char*>(receiveBuffer_);
        out.append(chars, ::strnlen(chars, sizeof receiveBuffer_));
        std::memset(receiveBuffer_, 0, sizeof receiveBuffer_);
        announced_ = false;
    }
    freed_.notify_all();
}

void ReceiveHandoff::wakeWriters() {
    { std::lock_guard lock(mutex_); }
    freed_.notify_all();
}

void ReceiveHandoff::reset() {
    {
        std::lock_guard lock(mutex_);
        std::memset(receiveBuffer_, 0, sizeof receiveBuffer_);
        announced_ = false;
    }
    freed_.notify_all();
}

ReceiveHandoff& receiveHandoff() {
    static ReceiveHandoff handoff;
    return handoff;
}

}  // namespace links
