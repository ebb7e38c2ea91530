// The find bar under the receive view (検索…, Ctrl+F): a text, 次へ and 前へ (Enter, F3,
// Shift+F3), 大文字と小文字を区別, 16進 (the text spells bytes, as the hex send reads
// them), 絞り込み, and which match of how many is shown ("12 / 340").
//
// The text is matched in the view's encoding against the received bytes, wherever a
// character starts. A find runs off the window's thread on a snapshot of the history
// (history_finder.h); typing again drops a find that runs. The match found is selected in
// the view and brought into sight; every match in sight is marked. Escape closes the bar
// and leaves the match selected (Ctrl+C copies it); closing it ends the filter.
//
// The bar owns its controls, the finder and the match shown. What the view shows and marks
// is the pane's (receive_pane.h); the bar only asks for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "framework/cdialog.h"
#include "ui/terminal/history_finder.h"
#include "ui/terminal/receive_pane.h"

namespace ui {

class FindBar {
  public:
    // `found` runs on the finder's thread when a find has a result (it posts WM_TERM_FOUND).
    FindBar(framework::CDialog& window, ReceivePane& pane, std::function<void()> found)
        : window_(window), pane_(pane), finder_(std::move(found)) {}

    bool isOpen() const;
    // Shows the bar with the keyboard in its text.
    void open();
    // Hides the bar, if it shows (false when it did not): the match stays selected.
    bool close();
    // The next match (or the previous one), going round the end. With nothing to find, the
    // bar opens.
    void find(bool forward);
    // The text, 大文字と小文字を区別, 16進 or the view's encoding changed: marks anew and
    // finds from where the match shown starts.
    void changed();
    void toggleFilter();
    // WM_TERM_FOUND.
    void found();
    // The history was cleared: no match is shown.
    void historyCleared();

  private:
    // What the text asks for; none when it is empty or, with 16進, spells no bytes.
    std::optional<history::FindPattern> pattern() const;
    void start(std::uint64_t from, bool forward);
    void showCount(std::u16string text);

    framework::CDialog& window_;
    ReceivePane& pane_;
    HistoryFinder finder_;
    std::optional<std::uint64_t> match_;  // the match shown
    history::FindPattern searched_;       // by the last find
    std::size_t matchLength_ = 0;         // of its match, in bytes
    bool toSelect_ = false;               // the running find's match is to be selected
};

}  // namespace ui
