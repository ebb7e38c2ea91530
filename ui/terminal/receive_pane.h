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
// What a find matches is marked in the rows in sight; a filter shows only the rows that
// hold a match, found a piece at a time (kFilterTimer) so that the window never waits on
// it, and kept up as rows arrive. The hex view shows as many bytes a row as its width
// takes whole (16, 8, 4, 2 or 1).
//
// 端末画面 shows a terminal's screen in place of the rows, sized to the view, driven by
// what arrives (vt/screen.h); first shown, it takes up the history from the device's last
// clear of its screen in the last MiB, else from 64 KiB back, so that it shows what a
// terminal open all along would. What it answers the device's queries from then on waits
// for the window to send it (queries in what it took up are not answered again). The history goes on keeping every
// byte meanwhile, and the rows come back as they were.
//
// The pane owns the history, the rows and the showing's pace. It never touches the link,
// the files or the title.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/cdialog.h"
#include "framework/row_view.h"
#include "history/receive_history.h"
#include "ui/terminal/receive_rows.h"
#include "vt/screen.h"

namespace ui {

class ReceivePane : public framework::RowSource {
  public:
    // The most a copy takes (characters); a larger selection is better saved to a file.
    static inline std::size_t longestCopy = 64u << 20;  // tests make it smaller
    // How long the rows may wait on counting or a filter before the view says how far it is.
    static inline std::chrono::milliseconds progressAfter{500};  // tests make it shorter
    // The longest rows are counted, a filter looks or a copy is made at a go, between turns
    // of the event loop.
    static inline std::chrono::milliseconds workSlice{8};  // tests make it shorter

    explicit ReceivePane(framework::CDialog& window) : window_(window) {}

    // Once the window exists: the view shows the pane's rows; Ctrl+C in it is
    // `copyCommand`, a change of its size `resizeCommand` (which calls fitToView).
    void attach(int copyCommand, int resizeCommand);

    const history::ReceiveHistory& history() const { return history_; }
    const ReceiveViewSettings& view() const { return rows_.settings(); }
    const ReceiveRows& rows() const { return rows_; }
    // Every row the view has, joined as lines (for tests).
    std::u16string shownText() const;
    // The rows in sight, joined as lines.
    std::u16string textInSight() const;
    std::uint64_t rowCount() const override;

    // Bytes received, shown with the next showing.
    void append(std::string_view bytes, std::int64_t arrived);
    // A moment (the link lost or reconnected), shown at once.
    void mark(history::ReceiveHistory::Event event);
    // What was sent, with the local echo, shown at once.
    void markSent(std::string bytes);
    // A row of the window's own in the text view, among what arrived.
    void note(const std::u16string& text);
    // The view anew, with the same byte at the top.
    void setView(ReceiveViewSettings view);
    // 受信データのクリア: the history and the rows start again.
    void clear();
    // kShowTimer: what arrived since the last showing.
    void showPending();

    // The selection's text to the clipboard, made a slice at a time (kCopyTimer calls
    // copyMore) and put there once whole; a new view, a filter or a clear ends it unmade.
    void copy();
    void copyMore();
    bool copying() const { return copying_.has_value(); }
    void selectAll();
    void followEnd();
    // The hex view's bytes a row, and the screen's size, anew for the view's size.
    void fitToView();

    // 端末画面 on or off.
    void showScreen(bool on);
    bool showsScreen() const { return screenShown_; }
    const vt::Screen* screen() const { return screen_ ? &*screen_ : nullptr; }
    // What the screen answers the device's queries (DA, DSR), since the last take.
    std::string takeScreenReplies() { return screen_ ? screen_->takeReplies() : std::string(); }

    // What the view marks (none: nothing).
    void setMarked(std::optional<history::FindPattern> pattern);
    // Only the rows that hold a match (none: every row, with the same row at the top; a
    // pattern without bytes: no row).
    void setFilter(std::optional<history::FindPattern> pattern);
    bool filtering() const { return filter_.has_value(); }
    // kFilterTimer: the filter looks further.
    void filterMore();
    // Selects `length` bytes from `offset` on and brings them into sight.
    void selectBytes(std::uint64_t offset, std::size_t length);
    // The first byte of the row at the top of the view.
    std::uint64_t topByte() const;
    // Where a match may start in the view's encoding (none in the hex view: anywhere).
    history::AcceptMatch matchStarts(const history::ReceiveHistory& h) const;
    // The same in the pane's own history, helped by its rows (for the user-interface thread).
    history::AcceptMatch matchStartsInView() const;

    std::vector<std::u16string> rows(std::uint64_t first, std::size_t count) const override;
    std::vector<framework::RowMark> marks(std::uint64_t first, std::size_t count) const override;
    std::vector<framework::RowStyle> styles(std::uint64_t first, std::size_t count) const override;

  private:
    struct Filter {
        history::FindPattern pattern;
        std::vector<std::uint64_t> rows;  // the rows that hold a match, in order
        std::uint64_t scanned = 0;        // the matches starting before it are in `rows`
    };

    struct Copying {
        std::pair<framework::RowPoint, framework::RowPoint> range;  // in the view's rows
        std::uint64_t next;                                         // the next row to take
        std::size_t characters = 0;                                 // taken so far
        framework::ClipboardText text{};
    };

    framework::RowView box() const;
    void stopCopying();
    // A row of rows_ from a row of the view, and back (none: the view does not show it).
    std::uint64_t rowOfView(std::uint64_t shown) const;
    std::optional<std::uint64_t> viewRow(std::uint64_t row) const;
    std::size_t hexBytesForWidth(const ReceiveViewSettings& view) const;
    std::uint64_t fewestCharacters(std::uint64_t firstRow, std::uint64_t lastRow) const;
    // The rows anew for a view, with the same byte at the top.
    void rebuild(ReceiveViewSettings view, std::size_t hexBytes);
    // The view's progress note: rows still to count, a filter still looking, or a copy
    // still being made, once it has waited for progressAfter.
    void showProgress();
    // The screen takes in what arrived since it last did, until the deadline; whether all.
    bool feedScreen(std::chrono::steady_clock::time_point deadline);
    std::uint64_t replayFrom() const;
    std::vector<std::u16string> screenRows(std::uint64_t first, std::size_t count) const;

    framework::CDialog& window_;
    // The styles of the rows last asked for (reading escapes), made with their text.
    struct Styles {
        std::uint64_t first = 0;
        std::size_t count = 0;
        std::vector<framework::RowStyle> styles;
    };
    mutable Styles styles_;
    std::optional<vt::Screen> screen_;
    bool screenShown_ = false;
    std::uint64_t screenFed_ = 0;  // the bytes of the history the screen has taken in
    std::uint64_t replayEnd_ = 0;  // what had arrived when it was first shown
    std::unique_ptr<platform::LocaleDecoder> screenDecoder_;
    history::ReceiveHistory history_;
    ReceiveRows rows_;
    ReceiveRows previous_;  // the rows of the view before, taken up again when it returns
    std::optional<history::FindPattern> marked_;
    std::optional<Filter> filter_;
    std::optional<Copying> copying_;
    bool showScheduled_ = false;
    std::optional<std::uint64_t> pendingTop_;  // a new view's top byte, until its rows reach it
    int showIntervalMs_ = 20;                  // from one arrival to its showing
    std::optional<std::chrono::steady_clock::time_point> behindSince_;  // the rows wait on work
};

}  // namespace ui
