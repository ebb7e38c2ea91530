// Finding in the receive history off the window's thread: the next (or the previous) match
// from an offset, going round the end when there is none that way, and then how many
// matches there are and which of them it is ("12 / 340"). The match is told as soon as it
// is found, and told again once counted. No toolkit in here.
//
// A find reads a snapshot of the history, so that bytes keep arriving meanwhile. Starting a
// find drops the one that runs (it stops within a block of the history). The finder tells
// the window through `done`, called on its thread once a find has ended with a result; the
// window takes the result with take(). Destroying the finder stops a find that runs and
// waits for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "history/history_find.h"
#include "history/receive_history.h"

namespace ui {

class HistoryFinder {
  public:
    struct Request {
        history::FindPattern pattern;
        std::uint64_t from = 0;  // forwards: at or after it; backwards: before it
        bool forward = true;
    };
    struct Result {
        std::optional<std::uint64_t> match;  // none when the history holds no match
        std::uint64_t index = 0;             // of the match, from 1
        std::uint64_t count = 0;
        bool wentRound = false;  // found only after going round the end
        bool counted = false;    // index and count are known (none: they are 0)
    };

    explicit HistoryFinder(std::function<void()> done) : done_(std::move(done)) {}
    ~HistoryFinder();
    HistoryFinder(const HistoryFinder&) = delete;
    HistoryFinder& operator=(const HistoryFinder&) = delete;

    // `accept` says where a match may start (read on the finder's thread, from the snapshot).
    void start(std::shared_ptr<const history::ReceiveHistory> snapshot, Request request,
               history::AcceptMatch accept = {});
    // Stops a find that runs; its result never comes, nor one told and not yet taken.
    void stop();
    // The latest result of the last find, once (the match, then the match counted).
    std::optional<Result> take();

  private:
    std::function<void()> done_;
    std::shared_ptr<std::atomic<bool>> stop_;  // the running find's
    std::thread thread_;
    std::mutex mutex_;
    std::optional<Result> result_;
};

}  // namespace ui
