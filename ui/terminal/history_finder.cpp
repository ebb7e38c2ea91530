#include "ui/terminal/history_finder.h"

#include <algorithm>

namespace ui {

HistoryFinder::~HistoryFinder() { stop(); }

void HistoryFinder::stop() {
    if (stop_) *stop_ = true;
    // The join means no old thread can write result_ after the reset below. It also means stop()
    // must not be called from done_, which runs on that thread.
    if (thread_.joinable()) thread_.join();
    stop_.reset();
    // A result told but not taken is of a find that no longer counts (the history it read
    // may have been cleared since).
    std::lock_guard lock(mutex_);
    result_.reset();
}

void HistoryFinder::start(std::shared_ptr<const history::ReceiveHistory> snapshot, Request request,
                          history::AcceptMatch accept) {
    stop();
    stop_ = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread(
        [this, h = std::move(snapshot), request = std::move(request), accept = std::move(accept), stop = stop_] {
            const history::FindPattern& p = request.pattern;
            Result result;
            if (request.forward) {
                result.match = history::findForward(*h, p, request.from, accept, stop.get());
                if (!result.match && !*stop && request.from > 0) {
                    result.match = history::findForward(*h, p, 0, accept, stop.get());
                    result.wentRound = result.match.has_value();
                }
            } else {
                result.match = history::findBackward(*h, p, request.from, accept, stop.get());
                if (!result.match && !*stop && request.from < h->size()) {
                    result.match = history::findBackward(*h, p, h->size(), accept, stop.get());
                    result.wentRound = result.match.has_value();
                }
            }
            auto tell = [&] {
                if (*stop) return false;
                {
                    std::lock_guard lock(mutex_);
                    result_ = result;
                }
                done_();
                return true;
            };
            if (result.match) {
                if (!tell()) return;
                // The match counted that the find stops at (an overlapping one found first
                // gives way to it), its number and how many there are.
                const history::CountedMatch counted =
                    history::countAround(*h, p, *result.match, request.forward, accept, stop.get());
                if (counted.count > 0) result.match = counted.offset;
                result.count = counted.count;
                result.index = counted.index;
            }
            result.counted = true;
            tell();
        });
}

std::optional<HistoryFinder::Result> HistoryFinder::take() {
    std::lock_guard lock(mutex_);
    std::optional<Result> result = std::move(result_);
    // A moved-from optional still holds a value, so without this reset the same result would be
    // taken twice.
    result_.reset();
    return result;
}

}  // namespace ui
