/*
 * Cuts fixed-size blocks out of large page slabs, and frees lists of blocks on a background
 * thread. Each block shares its slab's reference count, so the pages go back only when the source
 * has moved on or gone and the last block is released. Lists handed over for dropping wait in a
 * queue under a mutex, and one worker empties them in order of arrival.
 */
#include "block_memory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/page_memory.h"

namespace history {

std::shared_ptr<std::uint8_t[]> BlockSource::take() {
    // Equal at the start too, so the first call takes a slab. With 16 blocks of 64 KiB, offsets
    // run from 0 to 983040, then next_ reaches 1 MiB and a new slab is due.
    if (next_ == slabSize_) {
        const std::size_t size = slabSize_;
        slab_ = std::shared_ptr<std::uint8_t[]>(static_cast<std::uint8_t*>(platform::takePages(size)),
                                                [size](std::uint8_t* p) { platform::givePagesBack(p, size); });
        next_ = 0;
    }
    std::shared_ptr<std::uint8_t[]> block(slab_, slab_.get() + next_);  // holds the slab
    next_ += blockSize_;
    return block;
}

namespace {

constexpr std::size_t kBlocksAtATime = 64;                     // of 64 KiB, 4 MiB
constexpr auto kBetweenGroups = std::chrono::milliseconds(2);  // for the other threads

// One thread, started with the first drop, that ends with the program.
class Dropper {
  public:
    ~Dropper() {
        {
            // Set under the mutex so that the worker cannot miss it between testing its condition
            // and going to sleep.
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

    void drop(std::vector<std::shared_ptr<std::uint8_t[]>> blocks) {
        {
            std::lock_guard lock(mutex_);
            if (!thread_.joinable()) {
                try {
                    thread_ = std::thread([this] { run(); });
                } catch (const std::system_error&) {
                    return;  // no thread: dropped here after all
                }
            }
            queue_.push_back(std::move(blocks));
        }
        wake_.notify_one();
    }

  private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
            // An empty queue here means the end has come; lists still queued are released first.
            if (queue_.empty()) return;
            std::vector<std::shared_ptr<std::uint8_t[]>> blocks = std::move(queue_.front());
            queue_.pop_front();
            // Callers can queue more while pages go back.
            lock.unlock();
            while (!blocks.empty()) {
                // Releases from the back: 150 blocks shrink to 86, 22, then 0.
                blocks.resize(blocks.size() - std::min(blocks.size(), kBlocksAtATime));
                if (!ending_) std::this_thread::sleep_for(kBetweenGroups);  // the program's end waits for none
            }
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::vector<std::shared_ptr<std::uint8_t[]>>> queue_;
    std::atomic<bool> ending_{false};
    std::thread thread_;
};

}  // namespace

void dropElsewhere(std::vector<std::shared_ptr<std::uint8_t[]>> blocks) {
    static Dropper dropper;
    dropper.drop(std::move(blocks));
}

}  // namespace history
