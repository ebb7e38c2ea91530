// What the receive box shows of a history: the same text whether the bytes came in one
// piece or in many, in every view.
#include "ui/terminal/receive_renderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "platform/utf.h"
#include "ui/terminal/receive_box.h"
#include "ui/terminal/file_writers.h"

using history::ReceiveHistory;
using platform::TextEncoding;
using ui::ReceiveRenderer;
using ui::ReceiveViewKind;
using ui::ReceiveViewSettings;

namespace {

constexpr history::Millis kStart = 1'765'000'000'000;

// Renders the history in pieces as the window does while bytes arrive, applying each
// piece to the box's text as the window does.
std::u16string renderInPieces(const ReceiveHistory& h, ReceiveViewSettings view,
                              const std::vector<std::uint64_t>& stops) {
    ReceiveRenderer r(view);
    std::u16string box;
    for (std::uint64_t stop : stops) {
        std::u16string text;
        bool replaces = false;
        r.render(h, stop, text, replaces);
        ui::applyRendering(box, text, replaces);
    }
    return box;
}

}  // namespace

TEST(ReceiveView, TextComesOutTheSameInAnyPiecesInEveryView) {
    // Shift_JIS and UTF-8 characters, CR, LF and CR LF breaks, zero bytes, a long line.
    const std::string sjis = "\x93\xfa\x96\x7b\x8c\xea";  // 日本語
    const std::string utf8 = "\xe6\x97\xa5\xe6\x9c\xac";  // 日本
    std::string bytes = sjis + "\r\n" + utf8 + "\r" + std::string("a\0b", 3) + "\n\n" +
                        std::string(2500, 'x') + "\r\n";
    for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<char>(i * 7));
    ReceiveHistory h;
    std::vector<std::uint64_t> everyByte;
    // Sends (shown with the local echo) inside a character, in the middle of a line and of
    // a hex line, at a line start, and two in a row.
    const std::map<std::size_t, std::vector<std::string>> sends = {
        {1, {"AT\r\n"}}, {12, {"x"}}, {16, {"\x93\xfa\r"}}, {40, {"one", "two\n\n"}}, {2520, {std::string(20, 'y')}}};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (auto s = sends.find(i); s != sends.end())
            for (const std::string& sent : s->second) h.markSent(sent, kStart + static_cast<history::Millis>(i));
        h.append(bytes.substr(i, 1), kStart + static_cast<history::Millis>(i));
        everyByte.push_back(i + 1);
    }
    std::mt19937 random(3);
    for (auto kind : {ReceiveViewKind::Text, ReceiveViewKind::Hex})
        for (auto encoding : {TextEncoding::Utf8, TextEncoding::ShiftJis, TextEncoding::EucJp, TextEncoding::Latin1})
            for (bool stamps : {false, true})
              for (bool echo : {false, true}) {
                ReceiveViewSettings view{kind, encoding, stamps};
                view.localEcho = echo;
                const std::u16string whole = renderInPieces(h, view, {h.size()});
                EXPECT_EQ(renderInPieces(h, view, everyByte), whole);
                std::vector<std::uint64_t> randomStops;
                for (std::uint64_t at = 0; at < h.size();)
                    randomStops.push_back(at = std::min<std::uint64_t>(h.size(), at + 1 + random() % 40));
                EXPECT_EQ(renderInPieces(h, view, randomStops), whole);
            }
    const std::u16string text = renderInPieces(h, {ReceiveViewKind::Text, TextEncoding::ShiftJis, false}, {h.size()});
    EXPECT_EQ(text.substr(0, 5), u"日本語\r\n");
    EXPECT_EQ(renderInPieces(h, {ReceiveViewKind::Text, TextEncoding::Utf8, false}, everyByte).substr(0, 18),
              u"\uFFFD\uFFFD\uFFFD{\uFFFD\uFFFD\r\n日本\r\nab\r\n\r\n");
}

TEST(ReceiveView, HexDumpOfAKnownPattern) {
    ReceiveHistory h;
    std::string bytes;
    for (int i = 0; i < 20; ++i) bytes.push_back(static_cast<char>(i * 13 + 0x30));
    h.append(bytes, kStart);
    ReceiveRenderer r({ReceiveViewKind::Hex, TextEncoding::System, false});
    std::u16string text;
    bool replaces = true;
    r.render(h, h.size(), text, replaces);
    EXPECT_FALSE(replaces);
    EXPECT_EQ(platform::utf16ToUtf8(text),
              "00000000  30 3D 4A 57 64 71 7E 8B  98 A5 B2 BF CC D9 E6 F3  0=JWdq~.........\r\n"
              "00000010  00 0D 1A 27                                       ...'");
    // Two more bytes: the unfinished last line is replaced by its longer form.
    h.append("AB", kStart);
    text.clear();
    r.render(h, h.size(), text, replaces);
    EXPECT_TRUE(replaces);
    EXPECT_EQ(platform::utf16ToUtf8(text),
              "00000010  00 0D 1A 27 41 42                                 ...'AB");
}

TEST(ReceiveView, TimeStampsShowTheArrivalOfEachLinesFirstByte) {
    ReceiveHistory h;
    h.append("first", kStart + 5);
    h.append(" line\r\nsec", kStart + 1234);
    h.append("ond\n\nlast", kStart + 61'001);
    ReceiveRenderer r({ReceiveViewKind::Text, TextEncoding::Utf8, true});
    std::u16string text;
    bool replaces = false;
    r.render(h, h.size(), text, replaces);
    const std::string shown = platform::utf16ToUtf8(text);
    // Lines: "first line" (5 ms), "second" (1234), "" (61001), "last" (61001).
    const std::string expected = platform::utf16ToUtf8(ui::timeStamp(kStart + 5)) + "first line\r\n" +
                                 platform::utf16ToUtf8(ui::timeStamp(kStart + 1234)) + "second\r\n" +
                                 platform::utf16ToUtf8(ui::timeStamp(kStart + 61'001)) + "\r\n" +
                                 platform::utf16ToUtf8(ui::timeStamp(kStart + 61'001)) + "last";
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(ui::timeStamp(kStart + 1234).size(), 26u);  // "[YYYY-MM-DD hh:mm:ss.mmm] "
    EXPECT_EQ(platform::utf16ToUtf8(ui::timeStamp(kStart + 1234)).substr(20, 6), ".234] ");
}

// What was sent, with the local echo: as it reads in the text view, on marked lines of its
// own with time stamps and in the hex view; never among the bytes received.
TEST(ReceiveView, TheLocalEchoShowsWhatWasSentWhereItWentOut) {
    ReceiveHistory h;
    h.append("abc", kStart);
    h.markSent("AT\r\n", kStart + 10);
    h.append("OK\r\n", kStart + 20);
    h.markSent("x", kStart + 30);
    EXPECT_EQ(h.size(), 7u);
    EXPECT_EQ(h.bytes(0, h.size()), "abcOK\r\n") << "what was sent is not among the bytes received";
    auto shown = [&h](ReceiveViewKind kind, bool stamps, bool echo) {
        ReceiveViewSettings v{kind, TextEncoding::Utf8, stamps};
        v.localEcho = echo;
        return platform::utf16ToUtf8(renderInPieces(h, v, {h.size()}));
    };
    auto stamp = [](history::Millis t) { return platform::utf16ToUtf8(ui::timeStamp(kStart + t)); };
    EXPECT_EQ(shown(ReceiveViewKind::Text, false, false), "abcOK\r\n");
    EXPECT_EQ(shown(ReceiveViewKind::Text, false, true), "abcAT\r\nOK\r\nx");
    EXPECT_EQ(shown(ReceiveViewKind::Text, true, true), stamp(0) + "abc\r\n" + stamp(10) + "送信> AT\r\n" + stamp(20) +
                                                            "OK\r\n" + stamp(30) + "送信> x\r\n");
    EXPECT_EQ(shown(ReceiveViewKind::Hex, false, true),
              "00000000  61 62 63                                          abc\r\n"
              "送信>     41 54 0D 0A                                       AT..\r\n"
              "00000003  4F 4B 0D 0A                                       OK..\r\n"
              "送信>     78                                                x\r\n");
}

TEST(ReceiveView, TheTailOfALongHistoryStartsAtALineStart) {
    ReceiveHistory h;
    for (int i = 0; i < 100'000; ++i) h.append("line " + std::to_string(i) + "\r\n", kStart + i);
    ReceiveRenderer text({ReceiveViewKind::Text, TextEncoding::Utf8, false});
    const std::uint64_t start = text.tailStart(h, 2000, 160'000);
    EXPECT_GT(start, 0u);
    EXPECT_EQ(h.at(start - 1), '\n');
    EXPECT_EQ(h.at(start), 'l');
    ReceiveRenderer hex({ReceiveViewKind::Hex, TextEncoding::Utf8, false});
    EXPECT_EQ(hex.tailStart(h, 2000, 160'000) % 16, 0u);
    EXPECT_GE(h.size() - hex.tailStart(h, 2000, 160'000), 2000u * 16 - 15);
}

// A save "as shown" writes the history in pieces of a megabyte: its text is the view's
// text exactly, also where a piece ends inside a hex line that a send has shifted.
TEST(ReceiveView, ASaveAsShownHoldsExactlyTheViewsText) {
    ReceiveHistory h;
    std::mt19937 random(5);
    std::string bytes(5 << 19, '\0');
    for (char& c : bytes) c = static_cast<char>(random() % 64 == 0 ? '\n' : 'A' + random() % 58);
    h.append(std::string_view(bytes).substr(0, 7), kStart);
    h.markSent("shift", kStart);  // hex lines start 7 bytes off the megabytes from here on
    h.append(std::string_view(bytes).substr(7, (3 << 19) - 7), kStart + 1);
    h.markSent("abc", kStart + 2);
    h.append(std::string_view(bytes).substr(3 << 19), kStart + 3);
    const auto snapshot = h.snapshot();
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("vxnl48-shown-" + std::to_string(std::random_device()()));
    for (const ReceiveViewKind kind : {ReceiveViewKind::Text, ReceiveViewKind::Hex})
        for (const bool timeStamps : {false, true}) {
            SCOPED_TRACE(std::string(kind == ReceiveViewKind::Hex ? "hex" : "text") + (timeStamps ? ", time stamps" : ""));
            ReceiveViewSettings view;
            view.kind = kind;
            view.timeStamps = timeStamps;
            view.localEcho = true;
            ReceiveRenderer whole(view);
            std::u16string expected;
            bool replaces = false;
            whole.render(h, h.size(), expected, replaces);
#ifndef _WIN32
            std::erase(expected, u'\r');
#endif
            ui::HistorySave save(snapshot, path.u16string(), ui::HistorySave::Form::Shown, view, [] {});
            ASSERT_TRUE(ui::waitForFileWrites(std::chrono::seconds(60)));
            EXPECT_EQ(save.result(), ui::FileResult::Ok);
            std::ifstream in(path, std::ios::binary);
            const std::string saved((std::istreambuf_iterator<char>(in)), {});
            EXPECT_TRUE(saved == platform::utf16ToUtf8(expected)) << "saved " << saved.size() << " bytes";
        }
    std::filesystem::remove(path);
}

// The end of a history without line breaks is shown from a character's first byte, in
// every encoding of several bytes a character, wherever the cut falls.
TEST(ReceiveView, TheTailOfALongLineStartsOnACharacter) {
    struct Case {
        TextEncoding encoding;
        std::string a;  // 亜
    };
    for (const Case& c : {Case{TextEncoding::ShiftJis, "\x88\x9f"}, Case{TextEncoding::EucJp, "\xb0\xa1"},
                          Case{TextEncoding::Utf8, "\xe4\xba\x9c"}})
        for (std::size_t prefix = 0; prefix < 3; ++prefix) {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.encoding)) + ", " + std::to_string(prefix) + " bytes before");
            ReceiveHistory h;
            std::string bytes(prefix, 'x');
            for (int i = 0; i < 100'000; ++i) bytes += c.a;
            h.append(bytes, kStart);
            ReceiveViewSettings view;
            view.encoding = c.encoding;
            ReceiveRenderer r(view);
            r.restartAt(r.tailStart(h, 1000, 80'000));
            std::u16string text;
            bool replaces = false;
            r.render(h, h.size(), text, replaces);
            ASSERT_GT(text.size(), 1000u);
            std::erase(text, u'x');
            std::erase(text, u'\r');
            std::erase(text, u'\n');
            EXPECT_EQ(text.find_first_not_of(u"亜"), std::u16string::npos) << "only 亜 is shown";
        }
}
