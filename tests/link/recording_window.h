// A window for the link tests that records what its link hands it; the same on every
// system.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "link/link.h"

namespace testing_support {

// A window that takes every chunk at once, on the receive thread, as the real window
// does on its own thread.
class RecordingLinkWindow : public links::LinkWindow {
  public:
    links::Link* link = nullptr;  // set before the link opens

    void postReceived() override {
        std::string chunk;
        link->take(chunk);
        std::lock_guard lock(mutex_);
        all_ += chunk;
        chunks_.push_back(std::move(chunk));
        changed_.notify_all();
    }
    void postSendFailed() override {
        std::lock_guard lock(mutex_);
        ++sendFailures_;
        changed_.notify_all();
    }
    void postLinkLost(links::LinkLoss how) override {
        if (how != links::LinkLoss::Failed) return;  // an orderly end is not a lost device
        std::lock_guard lock(mutex_);
        ++linkLosses_;
        changed_.notify_all();
    }
    // Waits until the chunks received so far hold at least `bytes` bytes (5 s at most,
    // unless told otherwise).
    std::string waitForBytes(std::size_t bytes, int seconds = 5) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(seconds), [&] { return all_.size() >= bytes; });
        return all_;
    }
    bool waitForSendFailure() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return sendFailures_ > 0; });
    }
    std::vector<std::string> chunks() {
        std::lock_guard lock(mutex_);
        return chunks_;
    }
    int sendFailures() {
        std::lock_guard lock(mutex_);
        return sendFailures_;
    }
    // Waits up to `ms` for the link to report the device lost; the reports so far.
    int waitForLinkLoss(int ms) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return linkLosses_ > 0; });
        return linkLosses_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> chunks_;
    std::string all_;  // every chunk so far, joined
    int sendFailures_ = 0;
    int linkLosses_ = 0;
};

// A link of the type, with a window that records what it hands over.
template <class LinkType>
struct RecordedLink {
    RecordingLinkWindow window;
    LinkType link{window};
    RecordedLink() { window.link = &link; }
};

// A text of `bytes` bytes of numbers, so that a lost, repeated or reordered piece shows.
inline std::string numberedText(std::size_t bytes) {
    std::string s;
    for (int i = 0; s.size() < bytes; ++i) s += std::to_string(i) + ",";
    s.resize(bytes);
    return s;
}

}  // namespace testing_support
