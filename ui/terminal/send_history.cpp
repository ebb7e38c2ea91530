/*
 * Keeps recent sends in a bounded queue and steps a send box through them by index, setting the
 * unsent text aside at the first step back and returning it after the newest.
 */
#include "ui/terminal/send_history.h"

#include "framework/ui_thread.h"

namespace ui {

void SendHistory::remember(const std::u16string& text) {
    if (text.empty() || text.size() > kLongest || (!sends_.empty() && sends_.back() == text)) return;
    sends_.push_back(text);
    if (sends_.size() > kMost) sends_.pop_front();
}

const std::u16string* SendHistoryWalk::older(const std::u16string& shown) {
    const auto& sends = history_.sends();
    if (sends.empty() || at_ == 0) return nullptr;
    if (at_ == npos || at_ > sends.size()) {
        typed_ = shown;
        at_ = sends.size();
    }
    // With three sends, the first call starts from 3 and returns sends[2]; at 0 the walk stops.
    return &sends[--at_];
}

const std::u16string* SendHistoryWalk::newer() {
    const auto& sends = history_.sends();
    if (at_ == npos) return nullptr;
    if (++at_ < sends.size()) return &sends[at_];
    at_ = npos;
    return &typed_;
}

SendHistory& sendHistory() {
    VX_ASSERT_UI_THREAD();
    static SendHistory history;
    return history;
}

}  // namespace ui
