#include "ui/terminal/receive_renderer.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/local_time.h"
#include "res/strings.h"
#include "ui/text.h"

namespace ui {

namespace {

bool isLowSurrogate(char16_t ch) { return ch >= 0xDC00 && ch <= 0xDFFF; }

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
        std::snprintf(cached, sizeof cached, "[%04d-%02d-%02d %02d:%02d:%02d.", t.tm_year + 1900,
                      t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
        cachedSecond = second;
    }
    std::u16string out;
    appendAscii(out, cached);
    char ms[8];
    std::snprintf(ms, sizeof ms, "%03d] ", static_cast<int>(time - second * 1000));
    appendAscii(out, ms);
    return out;
}

ReceiveRenderer::ReceiveRenderer(ReceiveViewSettings settings)
    : settings_(settings), decoder_(std::make_unique<platform::LocaleDecoder>(settings.encoding)) {}

void ReceiveRenderer::restartAt(std::uint64_t offset) {
    position_ = offset;
    nextMarker_ = std::numeric_limits<std::size_t>::max();  // found again by the next render
    decoder_->reset();
    lastWasCr_ = false;
    atLineStart_ = true;
    lineLength_ = 0;
    hexBase_ = 0;
}

std::uint64_t ReceiveRenderer::tailStart(const history::ReceiveHistory& h, std::size_t lines,
                                         std::size_t chars) const {
    const std::uint64_t size = h.size();
    if (settings_.kind == ReceiveViewKind::Hex) {
        const std::uint64_t bytes = std::uint64_t(lines) * kHexLine;
        const std::uint64_t start = size > bytes ? size - bytes : 0;
        return start - start % kHexLine;
    }
    // Back from the end, to the start of the line that makes `lines` lines, over as many
    // bytes as the box takes characters and a quarter more (text of several bytes a
    // character fills less of the box).
    const std::uint64_t budget = std::uint64_t(chars) + chars / 4;
    const std::uint64_t from = size > budget ? size - budget : 0;
    std::size_t breaks = 0;
    for (std::uint64_t o = size; o-- > from;) {
        const std::uint8_t b = h.at(o);
        const bool endsLine = b == '\n' || (b == '\r' && (o + 1 == size || h.at(o + 1) != '\n'));
        if (endsLine && ++breaks == lines) return o + 1;
    }
    if (from == 0) return 0;
    // Cut off inside a long stretch: from the first line start after the cut, if any.
    for (std::uint64_t o = from; o < size; ++o) {
        const std::uint8_t b = h.at(o);
        if (b == '\n') return o + 1;
        if (b == '\r') return (o + 1 < size && h.at(o + 1) == '\n') ? o + 2 : o + 1;
    }
    return characterStart(h, from);
}

std::uint64_t ReceiveRenderer::characterStart(const history::ReceiveHistory& h, std::uint64_t offset) const {
    const platform::ByteForm form = platform::byteFormOf(settings_.encoding);
    const std::uint64_t size = h.size();
    if (form == platform::ByteForm::Single) return offset;
    if (form == platform::ByteForm::Utf8) {  // past the continuation bytes
        for (int i = 0; i < 3 && offset < size && (h.at(offset) & 0xC0) == 0x80; ++i) ++offset;
        return offset;
    }
    // Back to a byte that is a character of its own, then forwards a character at a time.
    constexpr std::uint64_t kFarthest = 4 << 20;
    const std::uint64_t farthest = offset > kFarthest ? offset - kFarthest : 0;
    std::uint64_t o = offset;
    while (o > farthest && h.at(o - 1) >= 0x40) --o;
    while (o < offset) o += platform::characterLength(form, h.at(o));
    return std::min(o, size);
}

void ReceiveRenderer::render(const history::ReceiveHistory& h, std::uint64_t to,
                             std::u16string& out, bool& replacesLastLine) {
    replacesLastLine = false;
    const auto& markers = h.markers();
    if (nextMarker_ > markers.size()) {  // after a restart: the first marker not before it
        nextMarker_ = 0;
        while (nextMarker_ < markers.size() && markers[nextMarker_].offset < position_) ++nextMarker_;
    }
    for (; nextMarker_ < markers.size() && markers[nextMarker_].offset <= to; ++nextMarker_) {
        const history::ReceiveHistory::Marker& marker = markers[nextMarker_];
        if (!shows(marker)) continue;
        renderBytes(h, marker.offset, out, replacesLastLine);
        if (marker.event == history::ReceiveHistory::Event::Sent)
            renderSent(marker, out);
        else
            renderMarker(marker, out);
    }
    renderBytes(h, to, out, replacesLastLine);
}

void ReceiveRenderer::renderBytes(const history::ReceiveHistory& h, std::uint64_t to, std::u16string& out,
                                  bool& replacesLastLine) {
    if (to <= position_) return;
    if (settings_.kind == ReceiveViewKind::Hex)
        renderHex(h, to, out, replacesLastLine);
    else
        renderText(h, to, out);
    position_ = to;
}

bool ReceiveRenderer::shows(const history::ReceiveHistory::Marker& marker) const {
    if (marker.event == history::ReceiveHistory::Event::Sent) return settings_.localEcho;
    return settings_.kind == ReceiveViewKind::Text && (settings_.timeStamps || settings_.markers);
}

// What was sent. The text view shows it as it reads (marked, on lines of its own, with
// time stamps); the hex view ends the line of bytes received so far, shows the bytes sent
// on marked lines, and goes on with the bytes received on a line of their own.
void ReceiveRenderer::renderSent(const history::ReceiveHistory::Marker& marker, std::u16string& out) {
    const std::string& sent = *marker.sent;
    if (settings_.kind == ReceiveViewKind::Hex) {
        if ((position_ - hexBase_) % kHexLine != 0) out += u"\r\n";
        for (std::size_t i = 0; i < sent.size(); i += kHexLine) {
            if (settings_.timeStamps) out += timeStamp(marker.time);
            out += ui::text(res::IDS_SENT_MARK) + u"    ";  // as wide as an offset
            hexLine(sent.substr(i, kHexLine), out);
            out += u"\r\n";
        }
        hexBase_ = position_;
        return;
    }
    std::u16string text;
    decoder_->finish(text);  // a character received in part ends here
    out += text;
    text.clear();
    platform::LocaleDecoder decoder(settings_.encoding);
    decoder.decode(reinterpret_cast<const std::uint8_t*>(sent.data()), sent.size(), text);
    decoder.finish(text);
    // With time stamps, what was sent goes on lines of its own, each stamped and marked.
    const bool marked = settings_.timeStamps;
    if (marked && !atLineStart_) {
        out += u"\r\n";
        atLineStart_ = true;
    }
    auto markLine = [&] {
        if (marked && atLineStart_) out += timeStamp(marker.time) + ui::text(res::IDS_SENT_MARK);
    };
    bool lastWasCr = false;
    auto endLine = [&] {
        markLine();
        out += u"\r\n";
        atLineStart_ = true;
        lineLength_ = 0;
    };
    for (char16_t c : text) {
        if (c == u'\n' && lastWasCr) {
            lastWasCr = false;
            continue;
        }
        lastWasCr = c == u'\r';
        if (c == u'\r' || c == u'\n') {
            endLine();
            continue;
        }
        if (c == 0) continue;
        markLine();
        atLineStart_ = false;
        if (lineLength_ >= kLongestLine) {
            out += u"\r\n";
            lineLength_ = 0;
        }
        out.push_back(c);
        ++lineLength_;
    }
    if (marked && !atLineStart_) endLine();  // what is received next starts a line of its own
    lastWasCr_ = false;
}

void ReceiveRenderer::renderMarker(const history::ReceiveHistory::Marker& marker, std::u16string& out) {
    std::u16string pending;
    decoder_->finish(pending);
    out += pending;
    if (!atLineStart_) out += u"\r\n";
    out += timeStamp(marker.time);
    out += ui::text(marker.event == history::ReceiveHistory::Event::LinkLost ? res::IDS_MARK_LOST
                                                                            : res::IDS_MARK_RECONNECTED);
    out += u"\r\n";
    atLineStart_ = true;
    lineLength_ = 0;
    lastWasCr_ = false;
}

void ReceiveRenderer::startLine(history::ReceiveHistory::TimeCursor& times, std::uint64_t offset,
                                std::u16string& out) {
    if (settings_.timeStamps) {
        lineStamp_ = timeStamp(times.timeAt(offset));
        out += lineStamp_;
    }
    atLineStart_ = false;
}

void ReceiveRenderer::renderText(const history::ReceiveHistory& h, std::uint64_t to,
                                 std::u16string& out) {
    history::ReceiveHistory::TimeCursor times(h, position_);
    out.reserve(out.size() + static_cast<std::size_t>(to - position_) + 64);
    std::u16string decoded;
    auto show = [&] {
        // In stretches that fit the line; a line that is full goes on in a new one (never
        // between the two halves of a surrogate pair).
        for (std::size_t i = 0; i < decoded.size();) {
            if (lineLength_ >= kLongestLine && !isLowSurrogate(decoded[i])) {
                out += u"\r\n";  // the line goes on, under the stamp of its first byte
                out += lineStamp_;
                lineLength_ = 0;
            }
            std::size_t n = std::min(decoded.size() - i, std::max<std::size_t>(kLongestLine - std::min(lineLength_, kLongestLine), 1));
            out.append(decoded, i, n);
            lineLength_ += n;
            i += n;
        }
    };
    auto lineBreak = [&](std::uint64_t offset) {
        if (atLineStart_) startLine(times, offset, out);
        decoded.clear();
        decoder_->finish(decoded);
        show();
        out += u"\r\n";
        atLineStart_ = true;
        lineLength_ = 0;
    };
    auto run = [&](const std::uint8_t* p, std::size_t n, std::uint64_t offset) {
        if (n == 0) return;
        lastWasCr_ = false;
        if (atLineStart_) startLine(times, offset, out);
        decoded.clear();
        // ASCII is the same in every encoding offered: it is widened without the decoder.
        if (!decoder_->midCharacter() && std::all_of(p, p + n, [](std::uint8_t b) { return b < 0x80; }))
            decoded.assign(p, p + n);
        else
            decoder_->decode(p, n, decoded);
        show();
    };
    std::uint64_t base = position_;
    h.forEachSpan(position_, to, [&](const std::uint8_t* p, std::size_t n) {
        std::size_t runStart = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t b = p[i];
            if (b != 0 && b != '\r' && b != '\n') continue;
            run(p + runStart, i - runStart, base + runStart);
            runStart = i + 1;
            if (b == '\r') {
                lineBreak(base + i);
                lastWasCr_ = true;
            } else if (b == '\n') {
                if (lastWasCr_)
                    lastWasCr_ = false;
                else
                    lineBreak(base + i);
            }
        }
        run(p + runStart, n - runStart, base + runStart);
        base += n;
    });
}

void ReceiveRenderer::renderHex(const history::ReceiveHistory& h, std::uint64_t to,
                                std::u16string& out, bool& replacesLastLine) {
    std::uint64_t line = position_ - (position_ - hexBase_) % kHexLine;
    history::ReceiveHistory::TimeCursor times(h, line);
    // Only the first rendering of a piece can start inside the box's last line: after a
    // marker, lines start afresh.
    if (line != position_) replacesLastLine = true;
    char buffer[32];
    for (; line < to; line += kHexLine) {
        const std::string bytes = h.bytes(line, std::min<std::uint64_t>(line + kHexLine, to));
        if (settings_.timeStamps) out += timeStamp(times.timeAt(line));
        std::snprintf(buffer, sizeof buffer, "%08llX  ", static_cast<unsigned long long>(line));
        appendAscii(out, buffer);
        hexLine(bytes, out);
        if (bytes.size() == kHexLine) out += u"\r\n";
    }
}

void ReceiveRenderer::hexLine(const std::string& bytes, std::u16string& out) const {
    appendHexRow(bytes, kHexLine, out);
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

}  // namespace ui
