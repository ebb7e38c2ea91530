// The terminal's receive pane: the history of what arrived, the view it is shown in, and
// the receive view, which reaches all of the history.
//
// Every byte received is kept once in the history, with the moments the link was lost and
// reconnected and, with the local echo, what was sent. The history is shown as rows
// (receive_rows.h: which rows there are and what each says, in the chosen view); the
// receive view (framework/row_view.h) draws only the rows in sight. Arrivals are taken
// into the rows together (kShowTimer), a few times a second at most under a stream. At
// the end, the view follows what arrives; scrolled back, it stays where it is. A change of
// view keeps the same byte at the top.
//
// The pane owns the history, the rows and the showing's pace. It never touches the link,
// the files or the title.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/cdialog.h"
#include "history/receive_history.h"
#include "ui/terminal/receive_rows.h"

namespace ui {

class ReceivePane : private framework::RowSource {
  public:
    // The most a copy takes (characters); a larger selection is better saved to a file.
    static constexpr std::size_t kLongestCopy = 64u << 20;

    explicit ReceivePane(framework::CDialog& window) : window_(window) {}

    // Once the window exists: the view shows the pane's rows; Ctrl+C in it is `copyCommand`.
    void attach(int copyCommand);

    const history::ReceiveHistory& history() const { return history_; }
    const ReceiveViewSettings& view() const { return rows_.settings(); }
    const ReceiveRows& rows() const { return rows_; }
    // Every row, joined as lines (for tests).
    std::u16string shownText() const;
    // The rows in sight, joined as lines.
    std::u16string textInSight() const;

    // Bytes received, shown with the next showing.
    void append(std::string_view bytes, std::int64_t arrived);
    // A moment (the link lost or reconnected), shown at once.
    void mark(history::ReceiveHistory::Event event);
    // What was sent, with the local echo, shown at once.
    void markSent(std::string bytes);
    // The view anew, with the same byte at the top.
    void setView(ReceiveViewSettings view);
    // 受信データのクリア: the history and the rows start again.
    void clear();
    // kShowTimer: what arrived since the last showing.
    void showPending();

    void copy();
    void selectAll();
    void followEnd();

  private:
    std::uint64_t rowCount() const override { return rows_.count(); }
    std::vector<std::u16string> rows(std::uint64_t first, std::size_t count) const override {
        return rows_.text(history_, first, count);
    }
    framework::RowView box() const;

    framework::CDialog& window_;
    history::ReceiveHistory history_;
    ReceiveRows rows_;
    ReceiveRows previous_;  // the rows of the view before, taken up again when it returns
    bool showScheduled_ = false;
    int showIntervalMs_ = 20;  // from one arrival to its showing
};

}  // namespace ui
