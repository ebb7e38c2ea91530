#include "ui/terminal/receive_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "history/byte_scan.h"
#include "platform/local_time.h"
#include "platform/locale_codec.h"
#include "platform/utf.h"
#include "res/strings.h"
#include "ui/text.h"
#include "vt/utf16.h"

namespace ui {

namespace {

void appendAscii(std::u16string& out, const char* s) {
    for (; *s; ++s) out.push_back(static_cast<char16_t>(*s));
}

}  // namespace

std::u16string timeStamp(history::Millis time) {
    // Local time changes once a second: the last second's text is kept.
    thread_local std::int64_t cachedSecond = INT64_MIN;
    thread_local char cached[64];
    const std::int64_t second = time >= 0 ? time / 1000 : (time - 999) / 1000;
    if (second != cachedSecond) {
        const std::tm t = platform::localTime(second);
        std::snprintf(cached, sizeof cached, "[%04d-%02d-%02d %02d:%02d:%02d.", t.tm_year + 1900, t.tm_mon + 1,
                      t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
        cachedSecond = second;
    }
    std::u16string out;
    appendAscii(out, cached);
    char ms[8];
    std::snprintf(ms, sizeof ms, "%03d] ", static_cast<int>(time - second * 1000));
    appendAscii(out, ms);
    return out;
}

std::size_t hexColumn(std::size_t i, std::size_t perRow) { return 3 * i + (i >= 8 && perRow > 8 ? 1 : 0); }
std::size_t hexRowLength(std::size_t perRow) { return hexColumn(perRow, perRow) + 1 + perRow; }

void appendHexRow(const std::string& bytes, std::size_t perRow, std::u16string& out) {
    char buffer[8];
    for (std::size_t j = 0; j < perRow; ++j) {
        if (j < bytes.size())
            std::snprintf(buffer, sizeof buffer, "%02X ", static_cast<std::uint8_t>(bytes[j]));
        else
            std::snprintf(buffer, sizeof buffer, "   ");
        appendAscii(out, buffer);
        if (j == 7 && perRow > 8) out.push_back(u' ');
    }
    out.push_back(u' ');
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        out.push_back(b >= 0x20 && b < 0x7F ? char16_t(b) : u'.');
    }
}

namespace {

using Marker = history::ReceiveHistory::Marker;
using Event = history::ReceiveHistory::Event;

// Decodes bytes in the view's encoding, zero bytes left out. A character cut off at the
// end shows as U+FFFD, unless more may still come to complete it (`mayGoOn`): then it
// does not show yet.
void decodeWith(platform::LocaleDecoder& decoder, const std::uint8_t* p, std::size_t n, std::u16string& out) {
    std::size_t run = 0;
    for (std::size_t i = 0; i <= n; ++i) {
        if (i < n && p[i] != 0) continue;
        decoder.decode(p + run, i - run, out);
        run = i + 1;
    }
}

// A decoder of the encoding, made once a thread (making one asks the system for its
// converter, which costs far more than a row's text: 40 rows of Shift_JIS took 45 ms),
// and reset for each use.
platform::LocaleDecoder& decoderFor(platform::TextEncoding encoding) {
    thread_local std::map<platform::TextEncoding, std::unique_ptr<platform::LocaleDecoder>> decoders;
    std::unique_ptr<platform::LocaleDecoder>& decoder = decoders[encoding];
    if (decoder)
        decoder->reset();
    else
        decoder = std::make_unique<platform::LocaleDecoder>(encoding);
    return *decoder;
}

void appendDecoded(platform::TextEncoding encoding, const std::uint8_t* p, std::size_t n, std::u16string& out,
                   bool mayGoOn = false) {
    platform::LocaleDecoder& decoder = decoderFor(encoding);
    decodeWith(decoder, p, n, out);
    if (!mayGoOn) decoder.finish(out);
}

// Walks a row's bytes: where a CR or LF ends it, or where it has grown to `limit` bytes and
// a character starts.
class RowWalk {
  public:
    RowWalk(platform::ByteForm form, std::size_t limit) : form_(form), limit_(limit) {}
    enum Result { Go, LineBreak, Full };
    Result at(std::uint8_t b, std::size_t rowBytes) {
        const bool characterStart = form_ == platform::ByteForm::Single || untilCharacter_ == 0;
        if (b == '\r' || b == '\n') return LineBreak;
        if (rowBytes >= limit_ && characterStart) return Full;
        if (form_ != platform::ByteForm::Single) {
            untilCharacter_ = characterStart ? platform::characterLength(form_, b) - 1 : untilCharacter_ - 1;
        }
        return Go;
    }

  private:
    platform::ByteForm form_;
    std::size_t limit_;
    std::size_t untilCharacter_ = 0;  // bytes of the character under way still to come
};

// The first character start at or after `at`, walking from `from` (a character start), at
// most to `limit` and never past a CR or LF.
std::uint64_t characterStartFrom(const history::ReceiveHistory& h, platform::ByteForm form, std::uint64_t from,
                                 std::uint64_t at, std::uint64_t limit) {
    auto breaks = [&](std::uint64_t o) { return h.at(o) == '\r' || h.at(o) == '\n'; };
    if (form == platform::ByteForm::Single) return at;
    if (form == platform::ByteForm::Utf8) {
        // A character has at most three bytes after its first; past them such a byte is one
        // on its own (shown as U+FFFD), so that a run of them still makes rows of bounded size.
        for (int n = 0; n < 3 && at < limit && !breaks(at) && (h.at(at) & 0xC0) == 0x80; ++n) ++at;
        return at;
    }
    std::uint64_t o = from;
    while (o < at) o += breaks(o) ? 1 : platform::characterLength(form, h.at(o));
    return std::min(o, limit);
}

// Whether a character of UTF-8 begins at `o` as the view decodes it: a continuation byte
// does too, unless it belongs to the whole character of a lead byte before it (one that
// stands alone shows as U+FFFD of its own, and can be found).
bool utf8CharacterStart(const history::ReceiveHistory& h, std::uint64_t o) {
    if ((h.at(o) & 0xC0) != 0x80) return true;
    for (std::uint64_t k = 1; k <= 3 && k <= o; ++k) {
        if ((h.at(o - k) & 0xC0) == 0x80) continue;
        std::uint8_t bytes[4];
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(4, h.size() - (o - k)));
        for (std::size_t i = 0; i < n; ++i) bytes[i] = h.at(o - k + i);
        char32_t cp;
        const int length = platform::utf8Character(bytes, n, cp);
        return !(length < 0 || static_cast<std::uint64_t>(length) > k);
    }
    return true;
}

}  // namespace

history::AcceptMatch characterStarts(const history::ReceiveHistory& h, platform::TextEncoding encoding) {
    const platform::ByteForm form = platform::byteFormOf(encoding);
    switch (form) {
        case platform::ByteForm::Single:
            return {};
        case platform::ByteForm::Utf8:
            return [&h](std::uint64_t o) { return utf8CharacterStart(h, o); };
        default:
            return doubleByteStarts(h, form, {});
    }
}

// A byte below 0x40 is a character of its own (it is never a second byte): from the last
// one before the offset, or from a character start known to be before it (the last offset
// asked, `knownStart`), whichever is nearer, the characters are walked up to the offset.
// However long a line, the start is found, never guessed from a bounded look back.
history::AcceptMatch doubleByteStarts(const history::ReceiveHistory& h, platform::ByteForm form,
                                      std::function<std::uint64_t(std::uint64_t)> knownStart) {
    auto known = std::make_shared<std::uint64_t>(0);  // a character start at or before the last asked
    return [&h, form, known, knownStart = std::move(knownStart)](std::uint64_t o) {
        if (h.at(o) < 0x40) return true;
        std::uint64_t floor = *known <= o ? *known : 0;
        std::uint64_t from = o;
        constexpr std::uint64_t kNear = 4096;
        while (from > floor && o - from < kNear && h.at(from - 1) >= 0x40) --from;
        if (from > floor && h.at(from - 1) >= 0x40) {
            // Far from both: a start the caller knows (a row's) may be nearer.
            if (knownStart)
                if (const std::uint64_t s = knownStart(o); s <= o && s > floor) floor = s;
            from = std::max(from, floor);
            while (from > floor && h.at(from - 1) >= 0x40) --from;
        }
        std::uint64_t start = from;
        while (from < o) {
            start = from;
            from += platform::characterLength(form, h.at(from));
        }
        *known = from == o ? o : start;
        return from == o;
    };
}

ReceiveRows::ReceiveRows(ReceiveViewSettings settings, std::size_t hexBytes)
    : settings_(settings),
      form_(platform::byteFormOf(settings.encoding)),
      hexBytes_(std::clamp<std::size_t>(hexBytes, 1, ReceiveRows::kHexBytes)),
      rowsPerMark_(settings.kind == ReceiveViewKind::Hex ? kHexRowsPerMark : kRowsPerMark),
      escapes_(settings.escapes && settings.kind == ReceiveViewKind::Text),
      rowBytes_(escapes_ ? kEscapeRowBytes : kRowBytes),
      sequenceBytes_(settings.encoding) {}

std::size_t ReceiveRows::findBreak(const std::uint8_t* p, std::size_t n) const {
    if (!escapes_) return history::findCrOrLf(p, n);
    const void* lf = std::memchr(p, '\n', n);
    return lf ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - p) : n;
}

void ReceiveRows::follow(const history::ReceiveHistory& h, Carry& carry, std::uint64_t from, std::uint64_t to) const {
    for (std::uint64_t o = from; o < to;) {
        if (!carry.parser.inSequence() && (o = sequenceBytes_.nextMayBegin(h, o, to)) == to) break;
        const auto [c, length] = sequenceBytes_.at(h, o, to);
        carry.follow(c);
        o += length;
    }
}

ReceiveRows::Carry ReceiveRows::carryAt(std::size_t mark) const {
    if (mark >= carries_.size()) return {};
    const Carried& c = carries_[mark];
    return {c.pen, c.parser ? parsers_[c.parser - 1] : vt::Parser{}};
}

void ReceiveRows::carryMarks(const history::ReceiveHistory& h) {
    if (!escapes_) return;
    while (carries_.size() < marks_.size()) {
        const std::size_t i = carries_.size();
        Carry carry = i > 0 ? carryAt(i - 1) : Carry{};
        if (i > 0) follow(h, carry, marks_[i - 1].offset, marks_[i].offset);
        Carried kept{carry.pen, 0};
        if (carry.parser.inSequence()) {
            parsers_.push_back(carry.parser);
            kept.parser = static_cast<std::uint32_t>(parsers_.size());
        }
        carries_.push_back(kept);
    }
}

void ReceiveRows::reset() {
    carries_.clear();
    parsers_.clear();
    marks_.clear();
    tail_ = {};
    complete_ = 0;
    unfinished_ = false;
    reach_ = 0;
}

bool ReceiveRows::update(const history::ReceiveHistory& h, Clock::time_point deadline) {
    if (marks_.empty()) marks_.push_back(RowStart{});
    if (settings_.kind == ReceiveViewKind::Hex) {
        // Whole hex rows up to the next moment the view shows are counted, not walked.
        const auto& markers = h.markers();
        std::uint32_t marker = tail_.marker;
        while (marker < markers.size() && !shows(markers[marker])) ++marker;
        const std::uint64_t limit = marker < markers.size() ? markers[marker].offset : h.size();
        if (tail_.inMarker == 0 && tail_.offset < limit) {
            const std::uint64_t rows = (limit - tail_.offset) / hexBytes_, first = complete_, base = tail_.offset;
            for (std::uint64_t r = (first / rowsPerMark_ + 1) * rowsPerMark_; r <= first + rows; r += rowsPerMark_)
                marks_.push_back({base + (r - first) * hexBytes_, marker, 0, false});
            if (rows > 0) {
                complete_ += rows;
                tail_ = {base + rows * hexBytes_, marker, 0, false};
            }
        }
    }
    for (std::uint64_t n = 1;; ++n) {
        const std::uint64_t before = complete_;
        countPlainRows(h);
        carryMarks(h);  // (costs more than counting: within the same deadline)
        RowStart p = tail_;
        const Step step = next(h, p, nullptr);
        if (step != Step::Complete) {
            unfinished_ = step == Step::Unfinished;
            reach_ = h.size();
            carryMarks(h);
            return true;
        }
        tail_ = p;
        if (++complete_ % rowsPerMark_ == 0) marks_.push_back(tail_);
        // The clock is asked every few rows, or after a block's rows.
        if ((n % 256 == 0 || complete_ - before > 1) && Clock::now() >= deadline) {
            unfinished_ = false;
            reach_ = tail_.offset;
            carryMarks(h);
            return false;
        }
    }
}

void ReceiveRows::countPlainRows(const history::ReceiveHistory& h) {
    if (settings_.kind != ReceiveViewKind::Text || tail_.inMarker != 0) return;
    const auto& markers = h.markers();
    std::uint32_t marker = tail_.marker;
    while (marker < markers.size() && !shows(markers[marker])) ++marker;
    const std::uint64_t limit = marker < markers.size() ? std::min(markers[marker].offset, h.size()) : h.size();
    if (tail_.offset >= limit) return;
    const auto at = h.spanAt(tail_.offset);
    const std::uint8_t* span = at.first;  // (named, for the lambdas below)
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(at.second, limit - tail_.offset));
    const std::uint64_t base = tail_.offset;
    std::size_t start = 0;  // of the row under way, in the span
    bool skipLf = tail_.skipLf;
    auto counted = [&] {
        if (++complete_ % rowsPerMark_ == 0) marks_.push_back({base + start, marker, 0, skipLf});
    };
    // A row longer than kRowBytes is full there, and goes on at the next character start
    // (never past a line break or the limit), as nextText cuts it.
    auto fullRows = [&](std::size_t upTo) {
        while (upTo > start + rowBytes_) {  // (a cut may pass the span by a character's bytes)
            start = static_cast<std::size_t>(
                characterStartFrom(h, form_, base + start, base + start + rowBytes_, limit) - base);
            skipLf = false;
            counted();
        }
    };
    // Each break as plainRow takes it: the LF of a CR LF, or the end of a row.
    history::forEachCrOrLf(
        span, n,
        [&](std::size_t i) {
            if (skipLf && i == start && span[i] == '\n') {
                start = i + 1;
                skipLf = false;
                return true;
            }
            fullRows(i);
            start = i + 1;
            skipLf = span[i] == '\r';
            counted();
            return true;
        },
        !escapes_);
    // Full rows after the last break, each with a byte after it in the span (the row that
    // reaches the span's end is nextText's).
    fullRows(n);
    if (start > 0) tail_ = {base + start, marker, 0, skipLf};
}

RowStart ReceiveRows::startOf(const history::ReceiveHistory& h, std::uint64_t row, Carry* carry) const {
    const std::size_t mark = static_cast<std::size_t>(std::min<std::uint64_t>(row / rowsPerMark_, marks_.size() - 1));
    RowStart pos = marks_[mark];
    if (carry) *carry = carryAt(mark);
    for (std::uint64_t r = std::uint64_t(mark) * rowsPerMark_; r < row; ++r)
        if (next(h, pos, nullptr, carry) != Step::Complete) break;
    return pos;
}

std::uint64_t ReceiveRows::rowOf(const history::ReceiveHistory& h, std::uint64_t offset) const {
    if (marks_.empty()) return 0;
    auto it = std::upper_bound(marks_.begin(), marks_.end(), offset,
                               [](std::uint64_t o, const RowStart& s) { return o < s.offset; });
    std::size_t mark = it == marks_.begin() ? 0 : static_cast<std::size_t>(it - marks_.begin()) - 1;
    while (mark > 0 && marks_[mark - 1].offset == marks_[mark].offset) --mark;
    std::uint64_t row = std::uint64_t(mark) * rowsPerMark_;
    RowStart pos = marks_[mark];
    for (;;) {
        RowStart after = pos;
        // Several rows can start at the same offset, since sent rows use up no received bytes; the
        // walk passes them until the next start lies beyond the offset. In "AB\r\nCD" the row
        // after the CR starts at offset 3, the LF, so offset 2 gives row 0 and offset 3 gives row
        // 1.
        if (next(h, after, nullptr) != Step::Complete || after.offset > offset) return row;
        pos = after;
        ++row;
    }
}

std::vector<std::u16string> ReceiveRows::text(const history::ReceiveHistory& h, std::uint64_t first, std::size_t n,
                                              std::vector<Runs>* runs) const {
    std::vector<std::u16string> rows;
    if (runs) runs->clear();
    if (first >= count()) return rows;
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, count() - first));  // none beyond those counted
    Carry carry;
    RowStart pos = startOf(h, first, &carry);
    for (std::size_t i = 0; i < n; ++i) {
        std::u16string row;
        Runs rowRuns;
        const Step step = next(h, pos, &row, &carry, runs ? &rowRuns : nullptr);
        if (step == Step::Empty) break;
        rows.push_back(std::move(row));
        if (runs) runs->push_back(std::move(rowRuns));
        if (step == Step::Unfinished) break;
    }
    return rows;
}

bool ReceiveRows::shows(const Marker& marker) const {
    if (marker.event == Event::Sent) return settings_.localEcho && !marker.sent->empty();
    if (marker.event == Event::Note) return settings_.kind == ReceiveViewKind::Text;
    return settings_.kind == ReceiveViewKind::Text && (settings_.timeStamps || settings_.markers);
}

ReceiveRows::Step ReceiveRows::next(const history::ReceiveHistory& h, RowStart& pos, std::u16string* out, Carry* carry,
                                    Runs* runs) const {
    if (settings_.kind == ReceiveViewKind::Hex) return nextHex(h, pos, out);
    if (!escapes_ || !out) {
        const std::uint64_t from = pos.offset;
        const Step step = !out && plainRow(h, pos) ? Step::Complete : nextText(h, pos, out);
        if (carry && escapes_ && step == Step::Complete) follow(h, *carry, from, pos.offset);
        return step;
    }
    const std::uint64_t from = pos.offset;
    vt::Line line(carry ? *carry : Carry{});
    const Step step = nextText(h, pos, out, nullptr, &line);
    const std::size_t at = out->size();
    *out += line.text();
    if (runs)
        for (const vt::Line::Run& r : line.runs()) runs->push_back({at + r.start, r.length, r.pen});
    // The next row's carry is followed from the bytes alone, as the index's is, so that
    // a row drawn reads the same from any mark.
    if (carry && step == Step::Complete) follow(h, *carry, from, pos.offset);
    return step;
}

bool ReceiveRows::plainRow(const history::ReceiveHistory& h, RowStart& pos) const {
    if (pos.inMarker != 0) return false;
    const auto& markers = h.markers();
    std::uint32_t marker = pos.marker;
    while (marker < markers.size() && !shows(markers[marker])) ++marker;
    const std::uint64_t limit = marker < markers.size() ? std::min(markers[marker].offset, h.size()) : h.size();
    if (pos.offset >= limit) return false;
    auto [span, n] = h.spanAt(pos.offset);
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, limit - pos.offset));
    // As nextText reads a row: the LF of a CR LF first, then up to a full row and the line
    // break right after it.
    const std::size_t from = pos.skipLf && span[0] == '\n' ? 1 : 0;
    const std::size_t look = std::min(n - from, rowBytes_ + 1);
    const std::size_t i = from + findBreak(span + from, look);
    if (i == from + look) return false;  // a full row, or one that goes on past the block
    pos = {pos.offset + i + 1, marker, 0, span[i] == '\r'};
    return true;
}

ReceiveRows::Point ReceiveRows::pointOf(const history::ReceiveHistory& h, std::uint64_t offset) const {
    return pointsOf(h, {offset}).front();
}

std::vector<ReceiveRows::Point> ReceiveRows::pointsOf(const history::ReceiveHistory& h,
                                                      const std::vector<std::uint64_t>& offsets) const {
    std::vector<Point> points;
    if (offsets.empty()) return points;
    points.reserve(offsets.size());
    // The rows are walked once, from the first offset's: each row's text and segments are
    // made once, however many of the offsets it shows. An offset far on is looked up.
    std::uint64_t row = rowOf(h, offsets.front());
    Carry carry;  // reading escapes: what the row at `pos` starts with
    RowStart pos = row < count() ? startOf(h, row, &carry) : RowStart{};
    std::optional<vt::Line> line;  // reading escapes: the row's, with where each character came from
    std::size_t lineAt = 0;        // where the line's text starts in the row's
    std::u16string text;
    std::vector<Segment> segments;
    RowStart after;
    Step step = Step::Empty;
    bool made = false;
    // Within a segment, each offset's column goes on from the one before (both start a
    // character), with one decoder.
    platform::LocaleDecoder decoder(settings_.encoding);
    const Segment* decodedIn = nullptr;
    std::uint64_t decodedTo = 0;
    std::size_t decodedColumn = 0;
    for (const std::uint64_t offset : offsets) {
        if (offset > pos.offset + 64 * 1024 && (!made || offset >= after.offset)) {
            row = rowOf(h, offset);
            pos = row < count() ? startOf(h, row, &carry) : RowStart{};
            made = false;
            decodedIn = nullptr;
        }
        while (row < count()) {
            if (!made) {
                text.clear();
                segments.clear();
                after = pos;
                if (escapes_) {
                    line.emplace(carry);
                    step = nextText(h, after, &text, &segments, &*line, true);
                    lineAt = text.size();
                    text += line->text();
                } else {
                    step = settings_.kind == ReceiveViewKind::Hex ? nextHex(h, after, &text, &segments)
                                                                  : nextText(h, after, &text, &segments);
                }
                made = true;
            }
            if (step != Step::Complete || offset < after.offset) break;
            if (escapes_) follow(h, carry, pos.offset, after.offset);
            pos = after;
            ++row;
            made = false;
            decodedIn = nullptr;
        }
        Point point{row, 0};
        if (row < count()) {
            point.column = text.size();
            for (const Segment& s : segments) {
                if (offset < s.from || offset >= s.to) continue;
                if (escapes_) {
                    point.column = lineAt + line->columnOf(offset);
                } else if (settings_.kind == ReceiveViewKind::Hex) {
                    point.column = s.column + hexColumn(static_cast<std::size_t>(offset - s.from), hexBytes_);
                } else {
                    if (decodedIn != &s || decodedTo > offset) {
                        decodedIn = &s, decodedTo = s.from, decodedColumn = s.column;
                        decoder.reset();
                    }
                    std::u16string before;
                    const std::string bytes = h.bytes(decodedTo, offset);
                    decodeWith(decoder, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), before);
                    decodedTo = offset;
                    decodedColumn += before.size();
                    point.column = decodedColumn;
                }
                break;
            }
        }
        points.push_back(point);
    }
    return points;
}

ReceiveRows::Step ReceiveRows::nextText(const history::ReceiveHistory& h, RowStart& pos, std::u16string* out,
                                        std::vector<Segment>* segments, vt::Line* line, bool sources) const {
    const auto& markers = h.markers();
    const std::uint64_t size = h.size();
    const platform::ByteForm form = form_;
    RowStart p = pos;
    std::size_t rowBytes = 0;
    bool content = false;  // bytes, or sent text, on the row
    bool stamped = !settings_.timeStamps || !out;
    auto stamp = [&](history::Millis time) {
        if (!stamped) *out += timeStamp(time);
        stamped = true;
    };
    auto received = [&](std::uint64_t from, std::uint64_t to, bool mayGoOn = false) {
        if (!out || from >= to) return;
        if (segments) segments->push_back({from, to, out->size()});
        const std::string bytes = h.bytes(from, to);
        const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
        if (!line) {
            appendDecoded(settings_.encoding, b, bytes.size(), *out, mayGoOn);
        } else if (!sources) {
            std::u16string text;
            appendDecoded(settings_.encoding, b, bytes.size(), text, mayGoOn);
            vt::forEachCharacter(text, [&](char32_t c) { line->feed(c); });
        } else {
            // A character at a time, each with where it came from.
            platform::LocaleDecoder& decoder = decoderFor(settings_.encoding);
            std::u16string text;
            for (std::size_t i = 0; i < bytes.size();) {
                std::size_t length = 1;
                if (form == platform::ByteForm::Utf8) {
                    char32_t cp;
                    const int got = platform::utf8Character(b + i, bytes.size() - i, cp);
                    if (got < 0 && mayGoOn) break;
                    length = got > 0 ? static_cast<std::size_t>(got) : 1;
                } else if (form != platform::ByteForm::Single) {
                    length = platform::characterLength(form, b[i]);
                    for (std::size_t k = 1; k < length; ++k)
                        if (i + k >= bytes.size() || b[i + k] < 0x40) length = k;
                    if (i + length >= bytes.size() && length < platform::characterLength(form, b[i]) && mayGoOn) break;
                }
                text.clear();
                decoder.reset();
                decodeWith(decoder, b + i, length, text);
                decoder.finish(text);
                vt::forEachCharacter(text, [&](char32_t c) { line->feed(c, from + i); });
                i += length;
            }
        }
    };
    // Sent text, reading escapes: drawn as it is, never read as sequences.
    auto sentText = [&](const std::uint8_t* b, std::size_t n) {
        if (!line) return appendDecoded(settings_.encoding, b, n, *out);
        std::u16string text;
        appendDecoded(settings_.encoding, b, n, text);
        vt::forEachCharacter(text, [&](char32_t c) {
            if (c < 0x20 || c == 0x7f)
                line->execute(c);
            else
                line->print(c);
        });
    };
    auto done = [&](const RowStart& nextStart) {
        pos = nextStart;
        return Step::Complete;
    };
    for (;;) {
        while (p.marker < markers.size() && !shows(markers[p.marker])) ++p.marker;
        const Marker* m = p.marker < markers.size() ? &markers[p.marker] : nullptr;
        const std::uint64_t limit = m ? std::min(m->offset, size) : size;
        std::uint64_t o = p.offset;
        if (o < limit && p.skipLf) {
            if (h.at(o) == '\n') ++o;
            p.skipLf = false;
        }
        // The bytes received up to the next moment the view shows.
        // The stamp: the arrival of the row's first byte shown (zero bytes are not), or of
        // the line break of an empty row.
        const std::uint64_t segment = o;
        while (o < limit) {
            auto [span, n] = h.spanAt(o);
            n = static_cast<std::size_t>(std::min<std::uint64_t>(n, limit - o));
            const std::size_t stop = std::min(n, rowBytes_ - std::min(rowBytes, rowBytes_));
            const std::size_t i = findBreak(span, stop);
            // A line break ends the row, also right after a full row.
            const bool lineBreak = i < n && isBreak(span[i]);
            if (!stamped) {
                std::size_t j = 0;
                while (j < i && span[j] == 0) ++j;
                if (j < i || lineBreak) stamp(h.timeAt(o + j));
            }
            content = content || i > 0;
            rowBytes += i;
            if (lineBreak) {
                received(segment, o + i);
                return done({o + i + 1, p.marker, 0, span[i] == '\r'});
            }
            o += i;
            if (rowBytes < rowBytes_ || o >= limit) continue;
            // Full: the row goes on in a new one at the next character start.
            const std::uint64_t cut = characterStartFrom(h, form, segment, o, limit);
            received(segment, cut);
            return done({cut, p.marker, 0, false});
        }
        // At the end of what has arrived, a character not yet whole waits for its last bytes.
        received(segment, limit, !m);
        p.offset = limit;
        if (!m) return content ? Step::Unfinished : Step::Empty;
        p.skipLf = false;
        if (m->event != Event::Sent) {  // the link lost or reconnected, a note: a row of its own
            if (content) return done(p);
            if (out) {
                *out += timeStamp(m->time);
                if (m->event == Event::Note)
                    *out += u"--- " + platform::utf8ToUtf16(*m->sent) + u" ---";
                else
                    *out += ui::text(m->event == Event::LinkLost ? res::IDS_MARK_LOST : res::IDS_MARK_RECONNECTED);
            }
            return done({p.offset, p.marker + 1, 0, false});
        }
        // What was sent: with time stamps on marked rows of its own, else as it reads.
        const std::string& sent = *m->sent;
        const bool ownRows = settings_.timeStamps;
        if (ownRows) {
            if (content) return done(p);
            if (out) {
                *out += timeStamp(m->time);
                *out += ui::text(res::IDS_SENT_MARK);
            }
            stamped = true;
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(sent.data());
        std::size_t i = p.inMarker;
        const std::size_t piece = i;
        RowWalk sentWalk(form, rowBytes_);
        for (; i < sent.size(); ++i) {
            const RowWalk::Result r = sentWalk.at(bytes[i], rowBytes);
            if (r == RowWalk::Go) {
                ++rowBytes;
                content = true;
                continue;
            }
            if (out) sentText(bytes + piece, i - piece);
            std::size_t after = r == RowWalk::Full ? i : i + 1;
            if (r == RowWalk::LineBreak && bytes[i] == '\r' && after < sent.size() && bytes[after] == '\n') ++after;
            if (after >= sent.size()) return done({p.offset, p.marker + 1, 0, false});
            return done({p.offset, p.marker, static_cast<std::uint32_t>(after), false});
        }
        if (out) sentText(bytes + piece, sent.size() - piece);
        p.marker += 1;
        p.inMarker = 0;
        if (ownRows) return done(p);  // what is received next starts a row of its own
    }
}

ReceiveRows::Step ReceiveRows::nextHex(const history::ReceiveHistory& h, RowStart& pos, std::u16string* out,
                                       std::vector<Segment>* segments) const {
    const auto& markers = h.markers();
    RowStart p = pos;
    while (p.marker < markers.size() && !shows(markers[p.marker])) ++p.marker;
    const Marker* m = p.marker < markers.size() ? &markers[p.marker] : nullptr;
    if (m && m->offset <= p.offset) {  // what was sent, on marked rows
        const std::string& sent = *m->sent;
        if (out) {
            if (settings_.timeStamps) *out += timeStamp(m->time);
            *out += ui::text(res::IDS_SENT_MARK) + u"    ";  // as wide as an offset
            appendHexRow(sent.substr(p.inMarker, hexBytes_), hexBytes_, *out);
        }
        // 20 sent bytes at 16 a row make two rows: the first leaves inMarker at 16, the second
        // reaches 32, past the end, and moves on to the next marker.
        const std::size_t after = p.inMarker + hexBytes_;
        pos = after >= sent.size() ? RowStart{p.offset, p.marker + 1, 0, false}
                                   : RowStart{p.offset, p.marker, static_cast<std::uint32_t>(after), false};
        return Step::Complete;
    }
    const std::uint64_t limit = m ? m->offset : h.size();
    const std::uint64_t end = std::min<std::uint64_t>(p.offset + hexBytes_, limit);
    if (end <= p.offset) return Step::Empty;
    if (out) {
        if (settings_.timeStamps) *out += timeStamp(h.timeAt(p.offset));
        char offset[32];
        // Offsets above FFFFFFFF take more than eight digits. At most that is 16 digits, two
        // spaces and the closing zero, which the buffer holds, and the segment's column is
        // measured afterwards, so pointOf() stays right.
        std::snprintf(offset, sizeof offset, "%08llX  ", static_cast<unsigned long long>(p.offset));
        for (const char* c = offset; *c; ++c) out->push_back(static_cast<char16_t>(*c));
        if (segments) segments->push_back({p.offset, end, out->size()});
        appendHexRow(h.bytes(p.offset, end), hexBytes_, *out);
    }
    // A short row is still growing unless a marker cut it. From offset 32 with 40 bytes received
    // it is Unfinished; with a shown marker at 40 it is Complete, and the received bytes after the
    // sent rows go on from offset 40.
    if (end < p.offset + hexBytes_ && !(m && end == m->offset)) return Step::Unfinished;
    pos = {end, p.marker, 0, false};
    return Step::Complete;
}

}  // namespace ui
