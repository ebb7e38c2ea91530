// The history as rows, for a view over all of it: which rows there are, where each starts,
// and what each says, in any of the views (text in an encoding, hex, time stamps, the local
// echo, the moments the link was lost and reconnected). No toolkit in here; it reads the
// history and never changes it.
//
// Rows are found from the bytes alone, so that they can be counted as fast as bytes arrive
// and any row can be reached at once, however long the history: in the text view a CR, an
// LF and a CR LF each end a row, and a line longer than kRowBytes bytes goes on in a new
// row at the next character start; in the hex view a row holds up to `hexBytes` bytes.
// A moment the view shows (lost, reconnected) is a row of its own; what was sent shows
// where it went out: in the text view as it reads, or marked "送信>" on rows of its own
// with time stamps; in the hex view on marked rows. A row's time stamp is the arrival time
// of its first byte. These rows are the only authority on what the view shows: the view
// draws them, a copy takes them, and a save as shown writes them. The index keeps where every 64th row starts (a few
// bytes for every 64 rows); in the hex view, where a row is found from the one before without reading its bytes, every
// 4096th.
//
// Reading escape sequences (the text view's `escapes`), a row is a line as a terminal
// leaves it (vt/line.h): only an LF ends it (a CR goes back to its start), a line longer
// than kEscapeRowBytes goes on in a new row, and each row comes with the runs of its pens.
// The pen and the reader's state a row starts with are kept with the index, so that any
// row is still drawn at once however far back; they are found from the bytes at the speed
// of a scan for ESC.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "history/history_find.h"
#include "history/receive_history.h"
#include "history/sequence_bytes.h"
#include "ui/terminal/receive_view_settings.h"
#include "vt/line.h"

namespace ui {

// "[2026-12-14 18:11:24.123] ": local time to the millisecond.
std::u16string timeStamp(history::Millis time);
// A hex row of up to `perRow` bytes: each in hex (a space more after the eighth of more
// than eight), then the printable ones.
void appendHexRow(const std::string& bytes, std::size_t perRow, std::u16string& out);
// In what appendHexRow writes: where the hex of the `i`-th byte starts, and the length of
// all of it.
std::size_t hexColumn(std::size_t i, std::size_t perRow);
std::size_t hexRowLength(std::size_t perRow);

// Where a row starts.
struct RowStart {
    std::uint64_t offset = 0;    // the next byte received
    std::uint32_t marker = 0;    // the markers before this one are behind
    std::uint32_t inMarker = 0;  // of that marker's sent bytes, those already shown
    bool skipLf = false;         // a CR ended the row before: an LF next belongs to it
    bool operator==(const RowStart&) const = default;
};

// Where a character starts in the history's bytes in an encoding: what a find may match
// from (in Shift_JIS a byte that reads as "A" may be the second of a character). None for
// encodings where every byte starts one. The history must outlive it.
history::AcceptMatch characterStarts(const history::ReceiveHistory& h, platform::TextEncoding encoding);
// The same for a double-byte form, with `knownStart` (when given) telling a character start
// at or before an offset (where its row starts), asked only when the bytes alone do not tell
// it nearby.
history::AcceptMatch doubleByteStarts(const history::ReceiveHistory& h, platform::ByteForm form,
                                      std::function<std::uint64_t(std::uint64_t)> knownStart);

class ReceiveRows {
  public:
    static constexpr std::size_t kRowBytes = 1024;
    static constexpr std::size_t kHexBytes = 16;     // a hex row's bytes, at most
    static constexpr std::size_t kRowsPerMark = 64;  // in the text view
    static constexpr std::size_t kHexRowsPerMark = 4096;
    static constexpr std::size_t kEscapeRowBytes = 4096;  // a row's bytes at most, reading escapes
    using Carry = vt::Line::Carry;
    using Runs = std::vector<vt::Line::Run>;

    explicit ReceiveRows(ReceiveViewSettings settings = {}, std::size_t hexBytes = kHexBytes);

    const ReceiveViewSettings& settings() const { return settings_; }
    // Takes in what the history gained since the last call (or since it was cleared: call
    // reset() then); with a deadline, no longer than until then (a flood of short lines,
    // or a whole history in a new view, is taken in over several calls). Whether every
    // byte is taken in.
    using Clock = std::chrono::steady_clock;
    bool update(const history::ReceiveHistory& h, Clock::time_point deadline = Clock::time_point::max());
    void reset();
    // How far the rows reach into the history: every byte before it is in a row.
    std::uint64_t reach() const { return reach_; }
    // The rows, the last perhaps unfinished (it grows as bytes arrive).
    std::uint64_t count() const { return complete_ + (unfinished_ ? 1 : 0); }
    // Where a row starts (row < count()), and (reading escapes) what it starts with.
    RowStart startOf(const history::ReceiveHistory& h, std::uint64_t row, Carry* carry = nullptr) const;
    // The row that shows the byte at `offset` (or the first row after it, when the byte
    // shows on none: the LF of a CR LF, say).
    std::uint64_t rowOf(const history::ReceiveHistory& h, std::uint64_t offset) const;
    // The text of `n` rows from `first` on (fewer at the end), and with `runs` the runs of
    // each (none unless reading escapes).
    std::vector<std::u16string> text(const history::ReceiveHistory& h, std::uint64_t first, std::size_t n,
                                     std::vector<Runs>* runs = nullptr) const;
    // Where the byte at `offset` shows: its row, and the column (UTF-16 units) in that row's
    // text where it starts (past the row's end for a byte it does not show, a line break).
    struct Point {
        std::uint64_t row = 0;
        std::size_t column = 0;
    };
    Point pointOf(const history::ReceiveHistory& h, std::uint64_t offset) const;
    // The same for many offsets, in ascending order, at the cost of walking their rows once.
    std::vector<Point> pointsOf(const history::ReceiveHistory& h, const std::vector<std::uint64_t>& offsets) const;
    std::size_t hexBytes() const { return hexBytes_; }
    // What the index holds in memory, in bytes.
    std::size_t memoryUsed() const {
        return marks_.size() * sizeof(RowStart) + carries_.size() * sizeof(Carried) +
               parsers_.size() * sizeof(vt::Parser);
    }

    enum class Step { Complete, Unfinished, Empty };
    // From the start of a row to the start of the next (Complete), or to the end of what
    // has arrived (Unfinished: `pos` stays; Empty: nothing at all is there). With `out`,
    // the row's text is appended to it. Reading escapes, `carry` (when given) is what the
    // row starts with, and becomes what the next starts with; `runs` gets the row's runs,
    // their columns counted in `out`.
    Step next(const history::ReceiveHistory& h, RowStart& pos, std::u16string* out, Carry* carry = nullptr,
              Runs* runs = nullptr) const;

  private:
    // Received bytes from `from` to `to` shown from `column` of a row's text on.
    struct Segment {
        std::uint64_t from, to;
        std::size_t column;
    };
    bool shows(const history::ReceiveHistory::Marker& marker) const;
    // A text row of received bytes that a line break ends within one block of the history,
    // with no moment the view shows before it, found at the speed of the scan (what
    // counting and walking rows mostly meet): false when the row needs nextText.
    bool plainRow(const history::ReceiveHistory& h, RowStart& pos) const;
    // The rows plainRow would find one by one from tail_ on to the end of its block, all
    // counted in one pass over the block's bytes.
    void countPlainRows(const history::ReceiveHistory& h);
    // Reading escapes, the row's received and sent text goes to `line` rather than `out`
    // (`sources`: each character with its offset).
    Step nextText(const history::ReceiveHistory& h, RowStart& pos, std::u16string* out,
                  std::vector<Segment>* segments = nullptr, vt::Line* line = nullptr, bool sources = false) const;
    bool isBreak(std::uint8_t b) const { return b == '\n' || (b == '\r' && !escapes_); }
    std::size_t findBreak(const std::uint8_t* p, std::size_t n) const;
    // What the received bytes from `from` to `to` do to a carry (nothing drawn).
    void follow(const history::ReceiveHistory& h, Carry& carry, std::uint64_t from, std::uint64_t to) const;
    // The carries of the marks that have none yet.
    void carryMarks(const history::ReceiveHistory& h);
    Carry carryAt(std::size_t mark) const;
    Step nextHex(const history::ReceiveHistory& h, RowStart& pos, std::u16string* out,
                 std::vector<Segment>* segments = nullptr) const;

    ReceiveViewSettings settings_;
    platform::ByteForm form_;  // of the view's encoding, asked of the system once
    std::size_t hexBytes_;
    std::size_t rowsPerMark_;
    bool escapes_;
    std::size_t rowBytes_;  // a row's bytes at most
    history::SequenceBytes sequenceBytes_;
    // What each mark's row starts with (reading escapes): its pen, and its reader's state
    // (0: none under way, else parsers_[parser - 1], seldom needed).
    struct Carried {
        vt::Pen pen;
        std::uint32_t parser = 0;
    };
    std::deque<Carried> carries_;
    std::vector<vt::Parser> parsers_;
    // Where rows 0, rowsPerMark_, 2 rowsPerMark_, ... start: in pieces that never move, so
    // that a long history's index grows without a copy of itself.
    std::deque<RowStart> marks_;
    RowStart tail_;  // where the first row not complete starts
    std::uint64_t complete_ = 0;
    bool unfinished_ = false;
    std::uint64_t reach_ = 0;
};

}  // namespace ui
