// The terminal's receive pane: the history of what arrived, the view it is shown in, and
// the receive box, which shows the end of the history within a bound.
//
// Every byte received is kept once in the history, with the moments the link was lost and
// reconnected and, with the local echo, what was sent. The box shows the end of it, at
// most kBoxLines lines and kBoxChars characters of the view (older text leaves the box,
// never the history). Arrivals are shown together (kShowTimer), a few times a second at
// most under a stream: where showing costs much, the pane shows less often, so that the
// window spends about a quarter of its time on the box at most. How each view draws the
// history is the renderer's (receive_renderer.h); how the box's text is bounded,
// receive_box.h.
//
// The pane owns the history, the renderer, the box's text and the showing's pace. It never
// touches the link, the files or the title.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/cdialog.h"
#include "history/receive_history.h"
#include "ui/terminal/receive_renderer.h"

namespace ui {

class ReceivePane {
  public:
    static constexpr std::size_t kBoxLines = 1000;
    static constexpr std::size_t kBoxChars = 80'000;

    explicit ReceivePane(framework::CDialog& window) : window_(window) {}

    const history::ReceiveHistory& history() const { return history_; }
    const ReceiveViewSettings& view() const { return renderer_.settings(); }
    // What the box holds, as the pane put it there.
    const std::u16string& shownText() const { return shown_; }

    // Bytes received, shown with the next showing.
    void append(std::string_view bytes, std::int64_t arrived);
    // A moment (the link lost or reconnected), shown at once.
    void mark(history::ReceiveHistory::Event event);
    // What was sent, with the local echo, shown at once.
    void markSent(std::string bytes);
    // The view anew, from the end of the history.
    void setView(ReceiveViewSettings view);
    // 受信データのクリア: the history and the box start again.
    void clear();
    // kShowTimer: what arrived since the last showing.
    void showPending();

    void copy();
    void selectAll();
    void moveCaretToEnd();

  private:
    void showAll();  // the end of the history anew
    void showNew();  // what arrived since the last showing

    framework::CDialog& window_;
    history::ReceiveHistory history_;
    ReceiveRenderer renderer_;
    std::u16string shown_;  // the box's text
    bool showScheduled_ = false;
    int showIntervalMs_ = 20;  // from one arrival to its showing
};

}  // namespace ui
