// How each view draws the history: text in a chosen encoding or a hex dump, with or
// without the arrival time at the start of each line. Rendered piece by piece as bytes
// arrive, or anew from any offset; both give the same text. It reads the history and
// owns only its place in it; no toolkit, no box, no window in here.
//
// The text is in the box's form: lines end in CR LF. In the text view a CR, an LF and a
// CR LF each end a line, zero bytes are dropped, a character split between two pieces
// shows whole, and a line longer than kLongestLine characters goes on in a new line (the
// box lays a line out whole on every change), with the same time stamp. The hex view
// shows 16 bytes a line: the offset in the history, the bytes, and the printable ones
// beside them. In the text view with time stamps (or when asked), the moments the link
// was lost and reconnected show as lines of their own. With the local echo, what was sent
// shows where it went out: in the text view as it reads, marked "送信>" on lines of its
// own with time stamps and in the hex view.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "history/receive_history.h"
#include "platform/locale_codec.h"

namespace ui {

enum class ReceiveViewKind { Text, Hex };

struct ReceiveViewSettings {
    ReceiveViewKind kind = ReceiveViewKind::Text;
    platform::TextEncoding encoding = platform::TextEncoding::System;
    bool timeStamps = false;
    bool markers = false;  // lines for the moments the link went and came back (also with time stamps)
    bool localEcho = false;  // what was sent, too
    bool operator==(const ReceiveViewSettings&) const = default;
};

// "[2026-12-14 18:11:24.123] ": local time to the millisecond.
std::u16string timeStamp(history::Millis time);
// A hex row of up to `perRow` bytes: each in hex (a space more after the eighth of more
// than eight), then the printable ones.
void appendHexRow(const std::string& bytes, std::size_t perRow, std::u16string& out);
// In what appendHexRow writes: where the hex of the `i`-th byte starts, and the length of
// all of it.
std::size_t hexColumn(std::size_t i, std::size_t perRow);
std::size_t hexRowLength(std::size_t perRow);

class ReceiveRenderer {
  public:
    static constexpr std::size_t kLongestLine = 1024;
    static constexpr std::size_t kHexLine = 16;

    explicit ReceiveRenderer(ReceiveViewSettings settings = {});

    const ReceiveViewSettings& settings() const { return settings_; }
    // Where the next piece starts, in the history.
    std::uint64_t position() const { return position_; }

    // Starts again at `offset`, as if the box were empty.
    void restartAt(std::uint64_t offset);
    // Where a rendering that fills a box of `lines` lines and `chars` characters with the
    // end of the history starts: at a line start where it can be.
    std::uint64_t tailStart(const history::ReceiveHistory& h, std::size_t lines,
                            std::size_t chars) const;

    // The first character start at or after `offset`, in the view's encoding.
    std::uint64_t characterStart(const history::ReceiveHistory& h, std::uint64_t offset) const;

    // The text of the history's bytes from position() to `to`, appended to `out`. When
    // `replacesLastLine` comes back true, the box's last line (the unfinished one after its
    // last line break) is to be replaced by the text.
    void render(const history::ReceiveHistory& h, std::uint64_t to, std::u16string& out,
                bool& replacesLastLine);

  private:
    void renderText(const history::ReceiveHistory& h, std::uint64_t to, std::u16string& out);
    // Whether the view shows the marker, and its text.
    bool shows(const history::ReceiveHistory::Marker& marker) const;
    void renderMarker(const history::ReceiveHistory::Marker& marker, std::u16string& out);
    void renderSent(const history::ReceiveHistory::Marker& marker, std::u16string& out);
    void renderBytes(const history::ReceiveHistory& h, std::uint64_t to, std::u16string& out,
                     bool& replacesLastLine);
    void hexLine(const std::string& bytes, std::u16string& out) const;
    void renderHex(const history::ReceiveHistory& h, std::uint64_t to, std::u16string& out,
                   bool& replacesLastLine);
    void startLine(history::ReceiveHistory::TimeCursor& times, std::uint64_t offset,
                   std::u16string& out);

    ReceiveViewSettings settings_;
    std::uint64_t position_ = 0;
    std::unique_ptr<platform::LocaleDecoder> decoder_;
    bool lastWasCr_ = false;
    bool atLineStart_ = true;
    std::size_t lineLength_ = 0;
    std::u16string lineStamp_;  // of the line being rendered
    std::size_t nextMarker_ = 0;  // the first marker not rendered yet
    std::uint64_t hexBase_ = 0;   // hex lines start at it, 16 bytes apart
};

}  // namespace ui
