// What the receive view's rows say of a history, and a save as shown, which writes them:
// the characters of each encoding, a hex dump, time stamps, the local echo.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "platform/utf.h"
#include "ui/terminal/file_writers.h"
#include "ui/terminal/receive_rows.h"

using history::ReceiveHistory;
using platform::TextEncoding;
using ui::ReceiveRows;
using ui::ReceiveViewKind;
using ui::ReceiveViewSettings;

namespace {

constexpr history::Millis kStart = 1'765'000'000'000;

// The view's rows, joined with `lineBreak`; a finished last row ends in one.
std::u16string shown(const ReceiveHistory& h, ReceiveViewSettings view, std::size_t hexBytes = ReceiveRows::kHexBytes,
                     std::u16string_view lineBreak = u"\r\n") {
    ReceiveRows rows(view, hexBytes);
    std::u16string out;
    ui::RowStart pos;
    while (rows.next(h, pos, &out) == ReceiveRows::Step::Complete) out += lineBreak;
    return out;
}

}  // namespace

// Bytes read in an encoding they are not (Shift_JIS read as UTF-8), a character of each,
// zero bytes left out, CR, LF and CR LF each ending a row.
TEST(ReceiveView, EachEncodingReadsItsCharactersAndEveryBreakEndsARow) {
    const std::string sjis = "\x93\xfa\x96\x7b\x8c\xea";  // 日本語
    const std::string utf8 = "\xe6\x97\xa5\xe6\x9c\xac";  // 日本
    ReceiveHistory h;
    const std::string bytes = sjis + "\r\n" + utf8 + "\r" + std::string("a\0b", 3) + "\n\n";
    for (std::size_t i = 0; i < bytes.size(); ++i) h.append(bytes.substr(i, 1), kStart);
    EXPECT_EQ(shown(h, {ReceiveViewKind::Text, TextEncoding::ShiftJis, false}).substr(0, 5), u"日本語\r\n");
    EXPECT_EQ(shown(h, {ReceiveViewKind::Text, TextEncoding::Utf8, false}),
              u"\uFFFD\uFFFD\uFFFD{\uFFFD\uFFFD\r\n日本\r\nab\r\n\r\n");
}

TEST(ReceiveView, HexDumpOfAKnownPattern) {
    ReceiveHistory h;
    std::string bytes;
    for (int i = 0; i < 20; ++i) bytes.push_back(static_cast<char>(i * 13 + 0x30));
    h.append(bytes, kStart);
    const ReceiveViewSettings hex{ReceiveViewKind::Hex, TextEncoding::System, false};
    EXPECT_EQ(platform::utf16ToUtf8(shown(h, hex)),
              "00000000  30 3D 4A 57 64 71 7E 8B  98 A5 B2 BF CC D9 E6 F3  0=JWdq~.........\r\n"
              "00000010  00 0D 1A 27                                       ...'");
    // Two more bytes: the unfinished last row grows.
    h.append("AB", kStart);
    EXPECT_EQ(platform::utf16ToUtf8(shown(h, hex)),
              "00000000  30 3D 4A 57 64 71 7E 8B  98 A5 B2 BF CC D9 E6 F3  0=JWdq~.........\r\n"
              "00000010  00 0D 1A 27 41 42                                 ...'AB");
    // Eight bytes a row, as a narrow view has them.
    EXPECT_EQ(platform::utf16ToUtf8(shown(h, hex, 8)).substr(0, 36), "00000000  30 3D 4A 57 64 71 7E 8B  0");
}

TEST(ReceiveView, TimeStampsShowTheArrivalOfEachLinesFirstByte) {
    ReceiveHistory h;
    h.append("first", kStart + 5);
    h.append(" line\r\nsec", kStart + 1234);
    h.append("ond\n\nlast", kStart + 61'001);
    const std::string text = platform::utf16ToUtf8(shown(h, {ReceiveViewKind::Text, TextEncoding::Utf8, true}));
    // Lines: "first line" (5 ms), "second" (1234), "" (61001), "last" (61001).
    const std::string expected = platform::utf16ToUtf8(ui::timeStamp(kStart + 5)) + "first line\r\n" +
                                 platform::utf16ToUtf8(ui::timeStamp(kStart + 1234)) + "second\r\n" +
                                 platform::utf16ToUtf8(ui::timeStamp(kStart + 61'001)) + "\r\n" +
                                 platform::utf16ToUtf8(ui::timeStamp(kStart + 61'001)) + "last";
    EXPECT_EQ(text, expected);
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
    auto seen = [&h](ReceiveViewKind kind, bool stamps, bool echo) {
        ReceiveViewSettings v{kind, TextEncoding::Utf8, stamps};
        v.localEcho = echo;
        return platform::utf16ToUtf8(shown(h, v));
    };
    auto stamp = [](history::Millis t) { return platform::utf16ToUtf8(ui::timeStamp(kStart + t)); };
    EXPECT_EQ(seen(ReceiveViewKind::Text, false, false), "abcOK\r\n");
    EXPECT_EQ(seen(ReceiveViewKind::Text, false, true), "abcAT\r\nOK\r\nx");
    EXPECT_EQ(seen(ReceiveViewKind::Text, true, true),
              stamp(0) + "abc\r\n" + stamp(10) + "送信> AT\r\n" + stamp(20) + "OK\r\n" + stamp(30) + "送信> x\r\n");
    EXPECT_EQ(seen(ReceiveViewKind::Hex, false, true),
              "00000000  61 62 63                                          abc\r\n"
              "送信>     41 54 0D 0A                                       AT..\r\n"
              "00000003  4F 4B 0D 0A                                       OK..\r\n"
              "送信>     78                                                x\r\n");
}

// A save "as shown" writes the history a megabyte of rows at a time: its text is the view's
// rows exactly, also past a hex row that a send has shifted, at either width of hex row.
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
            const std::size_t hexBytes = timeStamps ? 8 : 16;
            SCOPED_TRACE(std::string(kind == ReceiveViewKind::Hex ? "hex" : "text") +
                         (timeStamps ? ", time stamps" : ""));
            ReceiveViewSettings view;
            view.kind = kind;
            view.timeStamps = timeStamps;
            view.localEcho = true;
#ifdef _WIN32
            const std::u16string expected = shown(h, view, hexBytes, u"\r\n");
#else
            const std::u16string expected = shown(h, view, hexBytes, u"\n");  // lines end in LF here
#endif
            ui::HistorySave save(snapshot, path.u16string(), ui::HistorySave::Form::Shown, view, hexBytes, [] {});
            ASSERT_TRUE(ui::waitForFileWrites(std::chrono::seconds(60)));
            EXPECT_EQ(save.result(), ui::FileResult::Ok);
            std::ifstream in(path, std::ios::binary);
            const std::string saved((std::istreambuf_iterator<char>(in)), {});
            EXPECT_TRUE(saved == platform::utf16ToUtf8(expected)) << "saved " << saved.size() << " bytes";
        }
    std::filesystem::remove(path);
}
