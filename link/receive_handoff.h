// The hand-off of received bytes from a link's receive thread to the terminal window,
// one chunk at a time through one buffer.
//
// The receive thread waits until the buffer is free before each read from its link, puts
// the chunk it read into the buffer and announces it (one announcement per chunk). The
// window takes the chunk when it handles the announcement, which frees the buffer. So a
// chunk is never written while the window takes one, and never over one that the window
// has not yet taken: every chunk reaches the window once, whole and in order.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace links {

constexpr std::size_t kReceiveBufferSize = 2048;

class ReceiveHandoff {
  public:
    // Writer: waits while an announced chunk has not been taken; returns false at once
    // when stop() becomes true (stop is tested whenever the buffer may have changed, and
    // after wakeWriters()).
    bool waitUntilFree(const std::function<bool()>& stop);
    // Writer: puts a chunk of 1 to 2048 bytes and announces it with `announce`.
    void put(const std::uint8_t* data, std::size_t size, const std::function<void()>& announce);
    // Reader: the bytes of the chunk from the buffer's start up to its first zero byte and
    // never beyond its end, appended to `out`; the buffer is zeroed and freed.
    void take(std::string& out);
    // Wakes a waiting writer so that it tests its stop condition again.
    void wakeWriters();
    // Forgets any chunk (for a new link).
    void reset();

  private:
    std::mutex mutex_;
    std::condition_variable freed_;
    std::uint8_t receiveBuffer_[kReceiveBufferSize] = {};
    // A chunk is in the buffer and the window has not taken it. The window takes it under
    // the lock, so no separate busy flag is needed while it reads the buffer.
    bool announced_ = false;
};

// The one hand-off of the program: at most one terminal window is open.
ReceiveHandoff& receiveHandoff();

// What a link's threads use of the terminal window.
class LinkWindow {
  public:
    virtual ~LinkWindow() = default;
    virtual void postReceived() = 0;    // a chunk waits in the hand-off
    virtual void postSendFailed() = 0;  // a serial write failed
};

}  // namespace links
