// Reference cases: byte streams in reference/ (each NAME.stream, with the sends and the
// link's moments beside it in NAME.events) and, in NAME.rows, the rows each view must show
// of it. One test runs them all, for the view's rows and for a save as shown, which must
// write exactly those rows.
//
// The streams are made by makeStreams() below. With VX_WRITE_REFERENCE=1 in the
// environment the test writes the streams and the rows as they are now, to be read and
// checked by eye before they are committed. In NAME.rows, "### VIEW" starts each view's
// rows, and a time stamp is written "[+MS] ": its milliseconds after the stream began.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "platform/utf.h"
#include "ui/terminal/file_writers.h"
#include "ui/terminal/receive_rows.h"

using history::ReceiveHistory;
using platform::TextEncoding;
using ui::ReceiveRows;
using ui::ReceiveViewKind;
using ui::ReceiveViewSettings;

namespace {

namespace fs = std::filesystem;

constexpr history::Millis kStart = 1'765'000'000'000;
constexpr std::size_t kChunk = 7;         // the stream arrives 7 bytes at a time (cutting characters and CR LF)
constexpr history::Millis kChunkMs = 10;  // 10 ms apart

fs::path folder() { return fs::path(__FILE__).parent_path() / "reference"; }

struct Event {
    std::uint64_t offset;  // before the byte at it
    std::string what;      // "lost", "reconnected" or "sent"
    std::string sent;
};

struct Stream {
    std::string name;
    std::string bytes;
    std::vector<Event> events;
    // The double-byte encodings the stream is read in too: those it is valid in, which
    // every system's converter reads alike (UTF-8 and Latin-1 are read the same everywhere).
    std::vector<TextEncoding> alsoIn;
};

const std::vector<TextEncoding> kDoubleByte{TextEncoding::ShiftJis, TextEncoding::EucJp};

std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// The streams: long lines of characters of several bytes (rows cut at 1024 bytes, each at
// a character start), with time stamps, and read in an encoding they are not; every kind of line break, also cut
// between two arrivals; zero bytes and controls; the local echo and the link's moments; hex rows a send shifts; a
// character whose last byte has not come.
std::vector<Stream> makeStreams() {
    std::vector<Stream> s;
    s.push_back({"utf8-long-line", repeated("\xE3\x81\x82", 1000) + "\r\nend", {}, {}});  // 3000 bytes of あ
    s.push_back({"shift_jis-long-line",
                 repeated("\x88\x9F", 1500) + "\r\n" + repeated("a\x88\x9F", 700) + "\n",
                 {},
                 {TextEncoding::ShiftJis}});  // 亜, then a亜
    s.push_back({"euc-jp-long-line", repeated("\xB0\xA1", 1500) + "\r\n", {}, {TextEncoding::EucJp}});
    s.push_back({"stamped-long-line", std::string(2500, 'x') + "\r\nnext\r\n", {}, kDoubleByte});
    s.push_back({"breaks", "abcdef\r\nxyz\rCR\nLF\r\r\n\n\rlast", {}, kDoubleByte});
    std::string controls = std::string("zero\0byte", 9) + "\r\n";
    for (int c = 1; c < 0x20; ++c)
        if (c != '\r' && c != '\n') controls.push_back(static_cast<char>(c));
    controls += "\x7F\r\n";
    for (int c = 0xA0; c < 0x100; ++c) controls.push_back(static_cast<char>(c));
    controls += "\r\n";
    s.push_back({"controls", controls, {}, {}});
    s.push_back({"echo-and-moments",
                 "abcOK\r\nmid line\r\nafter\r\n",
                 {{3, "sent", "AT\r\n"},
                  {10, "lost", ""},
                  {10, "reconnected", ""},
                  {14, "sent", "x"},
                  {14, "sent", "two\n\nlines"},
                  {24, "lost", ""}},
                 kDoubleByte});
    std::string counted;
    for (int i = 0; i < 40; ++i) counted.push_back(static_cast<char>(0x30 + i));
    s.push_back({"hex-shifted-by-send", counted, {{7, "sent", "shift"}}, kDoubleByte});
    s.push_back({"character-cut-at-the-end", "A\xE3\x81\x82\r\nB\xE3\x81", {}, {}});
    return s;
}

struct View {
    const char* name;
    ReceiveViewSettings settings;
    std::size_t hexBytes;
};

std::vector<View> views(const Stream& s) {
    auto text = [](TextEncoding e, bool stamps = false, bool echo = false, bool markers = false) {
        ReceiveViewSettings v{ReceiveViewKind::Text, e, stamps};
        v.localEcho = echo;
        v.markers = markers;
        return v;
    };
    ReceiveViewSettings hex{ReceiveViewKind::Hex, TextEncoding::Utf8, false};
    ReceiveViewSettings hexEcho = hex;
    hexEcho.localEcho = true;
    std::vector<View> all = {
        {"text utf-8", text(TextEncoding::Utf8), 16},
        {"text shift_jis", text(TextEncoding::ShiftJis), 16},
        {"text euc-jp", text(TextEncoding::EucJp), 16},
        {"text latin-1", text(TextEncoding::Latin1), 16},
        {"text utf-8, time stamps", text(TextEncoding::Utf8, true), 16},
        {"text utf-8, local echo, markers", text(TextEncoding::Utf8, false, true, true), 16},
        {"text utf-8, time stamps, local echo", text(TextEncoding::Utf8, true, true), 16},
        {"hex 16", hex, 16},
        {"hex 8, local echo", hexEcho, 8},
    };
    std::erase_if(all, [&s](const View& v) {
        const TextEncoding e = v.settings.encoding;
        return std::find(kDoubleByte.begin(), kDoubleByte.end(), e) != kDoubleByte.end() &&
               std::find(s.alsoIn.begin(), s.alsoIn.end(), e) == s.alsoIn.end();
    });
    return all;
}

std::size_t chunksOf(const Stream& s) { return (s.bytes.size() + kChunk - 1) / kChunk; }

// Chunk `c` of the stream arrives: its kChunk bytes, kChunkMs after the chunk before, with
// the events at their offsets (those at the stream's end come with its last chunk).
void arrive(const Stream& s, std::size_t c, ReceiveHistory& h) {
    const history::Millis t = kStart + static_cast<history::Millis>(c) * kChunkMs;
    const std::size_t from = c * kChunk, to = std::min(s.bytes.size(), from + kChunk);
    const bool last = c + 1 >= chunksOf(s);
    std::size_t at = from;
    for (const Event& e : s.events) {
        if (e.offset < from || e.offset > to || (e.offset == to && !last)) continue;
        h.append(s.bytes.substr(at, e.offset - at), t);
        at = e.offset;
        if (e.what == "sent")
            h.markSent(e.sent, t);
        else
            h.mark(e.what == "lost" ? ReceiveHistory::Event::LinkLost : ReceiveHistory::Event::Reconnected, t);
    }
    h.append(s.bytes.substr(at, to - at), t);
}

// Time stamps as "[+MS] ", and back.
std::string withStampsWritten(std::string text, std::size_t chunks) {
    for (std::size_t c = 0; c <= chunks; ++c) {
        const history::Millis ms = static_cast<history::Millis>(c) * kChunkMs;
        const std::string stamp = platform::utf16ToUtf8(ui::timeStamp(kStart + ms));
        const std::string token = "[+" + std::to_string(ms) + "] ";
        for (std::size_t at = text.find(stamp); at != std::string::npos; at = text.find(stamp, at + token.size()))
            text.replace(at, stamp.size(), token);
    }
    return text;
}

std::string withStampsRead(std::string text) {
    for (std::size_t at = text.find("[+"); at != std::string::npos; at = text.find("[+", at + 1)) {
        const std::size_t close = text.find("] ", at);
        if (close == std::string::npos) break;
        const history::Millis ms = std::stoll(text.substr(at + 2, close - at - 2));
        const std::string stamp = platform::utf16ToUtf8(ui::timeStamp(kStart + ms));
        text.replace(at, close + 2 - at, stamp);
    }
    return text;
}

// The rows one line each (UTF-8); whether the last is complete.
std::string rowsText(const ReceiveHistory& h, const ReceiveRows& rows, bool& lastComplete) {
    std::string out;
    for (const std::u16string& row : rows.text(h, 0, static_cast<std::size_t>(rows.count())))
        out += platform::utf16ToUtf8(row) + "\n";
    lastComplete = true;
    if (rows.count() > 0) {
        ui::RowStart last = rows.startOf(h, rows.count() - 1);
        lastComplete = rows.next(h, last, nullptr) == ReceiveRows::Step::Complete;
    }
    return out;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string eventsText(const Stream& s) {
    std::string out;
    for (const Event& e : s.events) {
        out += std::to_string(e.offset) + " " + e.what;
        for (unsigned char c : e.sent) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", c);
            out += hex;
        }
        out += "\n";
    }
    return out;
}

Stream readStream(const std::string& name) {
    Stream s{name, readFile(folder() / (name + ".stream")), {}, {}};
    std::istringstream events(readFile(folder() / (name + ".events")));
    for (std::string line; std::getline(events, line);) {
        std::istringstream words(line);
        Event e;
        words >> e.offset >> e.what;
        for (std::string hex; words >> hex;) e.sent.push_back(static_cast<char>(std::stoi(hex, nullptr, 16)));
        s.events.push_back(e);
    }
    return s;
}

// NAME.rows: each view's rows under "### VIEW".
std::map<std::string, std::string> readRows(const std::string& name) {
    std::map<std::string, std::string> out;
    std::istringstream in(readFile(folder() / (name + ".rows")));
    std::string view;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("### "))
            view = line.substr(4);
        else
            out[view] += line + "\n";
    }
    return out;
}

}  // namespace

TEST(ReceiveViewReference, EachStreamShowsItsRowsInEveryViewAndASaveWritesThem) {
    const bool write = std::getenv("VX_WRITE_REFERENCE") != nullptr;
    const std::vector<Stream> made = makeStreams();
    if (write) {
        fs::create_directories(folder());
        for (const Stream& s : made) {
            writeFile(folder() / (s.name + ".stream"), s.bytes);
            if (!s.events.empty()) writeFile(folder() / (s.name + ".events"), eventsText(s));
            std::string rows;
            ReceiveHistory h;
            for (std::size_t c = 0; c < chunksOf(s); ++c) arrive(s, c, h);
            for (const View& v : views(s)) {
                ReceiveRows shown(v.settings, v.hexBytes);
                shown.update(h);
                bool complete = true;
                rows +=
                    std::string("### ") + v.name + "\n" + withStampsWritten(rowsText(h, shown, complete), chunksOf(s));
            }
            writeFile(folder() / (s.name + ".rows"), rows);
        }
    }
    const fs::path saved = fs::temp_directory_path() / ("vxnl48-reference-" + std::to_string(std::random_device()()));
    for (const Stream& m : made) {
        const Stream s = readStream(m.name);
        ASSERT_EQ(s.bytes, m.bytes) << m.name << ": the stream in the folder is what the generator makes";
        ASSERT_EQ(eventsText(s), eventsText(m)) << m.name;
        const std::map<std::string, std::string> expected = readRows(s.name);
        EXPECT_EQ(expected.size(), views(m).size()) << m.name;
        for (const View& v : views(m)) {
            SCOPED_TRACE(s.name + ", " + v.name);
            ASSERT_TRUE(expected.contains(v.name));
            const std::string rows = withStampsRead(expected.at(v.name));
            // The view's rows, counted as the chunks arrive, and at once.
            ReceiveHistory h;
            ReceiveRows growing(v.settings, v.hexBytes), atOnce(v.settings, v.hexBytes);
            for (std::size_t c = 0; c < chunksOf(s); ++c) {
                arrive(s, c, h);
                growing.update(h);
            }
            atOnce.update(h);
            bool complete = true;
            EXPECT_EQ(rowsText(h, growing, complete), rows);
            EXPECT_EQ(rowsText(h, atOnce, complete), rows);
            // The save as shown: the same rows, in the system's line breaks, the last
            // without one when it is unfinished.
            std::string lines = rows;
            if (!complete && !lines.empty()) lines.pop_back();
#ifdef _WIN32
            for (std::size_t at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at + 2))
                lines.insert(at, 1, '\r');
#endif
            ui::HistorySave save(h.snapshot(), saved.u16string(), ui::HistorySave::Form::Shown, v.settings, v.hexBytes,
                                 [] {});
            ASSERT_TRUE(ui::waitForFileWrites(std::chrono::seconds(30)));
            EXPECT_EQ(save.result(), ui::FileResult::Ok);
            EXPECT_EQ(readFile(saved), lines);
        }
    }
    fs::remove(saved);
}
