// What was sent from the send boxes: the last 100 sends of the program's run (of every
// terminal window, newest last), and a send box's walk through them (Ctrl+↑, Ctrl+↓). A
// send longer than kLongest characters (a pasted file) is not kept, so that the history
// stays small. No toolkit in here; for the user-interface thread.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace ui {

class SendHistory {
  public:
    static constexpr std::size_t kMost = 100;
    static constexpr std::size_t kLongest = 64 * 1024;

    // A send: kept as the newest (empty text, a text longer than kLongest, and a repeat of
    // the newest, are not kept).
    void remember(const std::u16string& text);
    const std::deque<std::u16string>& sends() const { return sends_; }

  private:
    std::deque<std::u16string> sends_;
};

// A send box's walk through the history: Ctrl+↑ gives the send before the one shown (the
// newest first, keeping the text being typed), Ctrl+↓ the one after, and after the newest
// the text that was being typed. None when the walk goes no further.
class SendHistoryWalk {
  public:
    explicit SendHistoryWalk(const SendHistory& history) : history_(history) {}
    // `shown` is the box's text now.
    const std::u16string* older(const std::u16string& shown);
    const std::u16string* newer();
    // The walk is over (the box was sent): the next begins at the newest.
    void end() { at_ = npos; }

  private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    const SendHistory& history_;
    std::size_t at_ = npos;  // the send shown, while walking
    std::u16string typed_;   // the text being typed when the walk began
};

// The program's one history.
SendHistory& sendHistory();

}  // namespace ui
