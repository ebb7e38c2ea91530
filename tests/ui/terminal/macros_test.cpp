// Macros: the bytes each puts on the wire (escapes, hex, the line break, the encoding), and
// the file they are kept in: a round trip, and the first line that cannot be read named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "res/strings.h"
#include "ui/scoped_hooks.h"
#include "ui/terminal/macros.h"

namespace {

using ui::LineBreak;
using ui::Macro;
using Reason = ui::MacroFileError::Reason;
using platform::TextEncoding;

// The system's encoding as the link would give it, told apart from the others.
std::string systemBytes(std::u16string_view text) { return "[sys:" + std::to_string(text.size()) + "]"; }

TEST(Macros, EachPutsExactlyTheExpectedBytesOnTheWire) {
    struct Case {
        const char* name;
        Macro macro;
        LineBreak lineBreak;
        TextEncoding encoding;
        std::optional<std::string> bytes;
    } cases[] = {
        {"plain text", {u"m", u"AT", false, false}, LineBreak::CrLf, TextEncoding::Utf8, "AT"},
        {"with the line break CR LF", {u"m", u"AT", false, true}, LineBreak::CrLf, TextEncoding::Utf8, "AT\r\n"},
        {"with the line break LF", {u"m", u"AT", false, true}, LineBreak::Lf, TextEncoding::Utf8, "AT\n"},
        {"with the line break CR", {u"m", u"AT", false, true}, LineBreak::Cr, TextEncoding::Utf8, "AT\r"},
        {"every escape", {u"m", uR"(a\r\n\tb\\c)", false, false}, LineBreak::CrLf, TextEncoding::Utf8, "a\r\n\tb\\c"},
        {"bytes by \\xNN, either case",
         {u"m", uR"(\x00\xFF\x7f)", false, false},
         LineBreak::CrLf,
         TextEncoding::Utf8,
         std::string("\0\xff\x7f", 3)},
        {"Japanese in UTF-8",
         {u"m", uR"(温度\x0D)", false, false},
         LineBreak::CrLf,
         TextEncoding::Utf8,
         "\xe6\xb8\xa9\xe5\xba\xa6\r"},
        {"Japanese in Shift_JIS",
         {u"m", uR"(温度\x0D)", false, false},
         LineBreak::CrLf,
         TextEncoding::ShiftJis,
         "\x89\xb7\x93\x78\r"},
        {"the system's encoding is the link's, escapes stay bytes",
         {u"m", uR"(ab\xFFc)", false, true},
         LineBreak::CrLf,
         TextEncoding::System,
         "[sys:2]\xff[sys:1][sys:2]"},
        {"hex", {u"m", u"01 02 ff", true, false}, LineBreak::CrLf, TextEncoding::Utf8, "\x01\x02\xff"},
        {"hex with the line break", {u"m", u"4142", true, true}, LineBreak::Lf, TextEncoding::Utf8, "AB\n"},
        {"an unknown escape", {u"m", uR"(a\q)", false, false}, LineBreak::CrLf, TextEncoding::Utf8, std::nullopt},
        {"\\x with one digit", {u"m", uR"(\x4)", false, false}, LineBreak::CrLf, TextEncoding::Utf8, std::nullopt},
        {"a backslash at the end", {u"m", uR"(a\)", false, false}, LineBreak::CrLf, TextEncoding::Utf8, std::nullopt},
        {"hex that spells no bytes", {u"m", u"zz", true, false}, LineBreak::CrLf, TextEncoding::Utf8, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::macroBytes(c.macro, c.lineBreak, c.encoding, systemBytes), c.bytes) << c.name;
}

TEST(Macros, TheFileComesBackAsItWasWritten) {
    ui::Macros macros;
    macros[0] = {u"Reset", u"ATZ", false, true};
    macros[1] = {u"Say \"hi\" \\ twice", uR"(hi\r\nhi\x00)", false, false};
    macros[2] = {u"温度", u"温度?", false, true};
    macros[5] = {u"Ping", u"01 02 FF", true, false};
    macros[6] = {u"Poll", u"AT+STAT?", false, true, 1000};
    macros.replies = {{uR"(login:\x20)", false, {u"", u"root", false, true}, true},
                      {u"15 04", true, {u"", u"06", true, false}, false},
                      {u"say \"hi\"", false, {u"", uR"(hi\r\n)", false, false}, true}};
    macros[11] = {u"", uR"(\\)", false, false};  // a body with no name
    const std::string file = ui::formatMacroFile(macros);
    const auto read = ui::parseMacroFile(file);
    ASSERT_TRUE(std::holds_alternative<ui::Macros>(read)) << file;
    EXPECT_EQ(std::get<ui::Macros>(read), macros) << file;

    // Line breaks typed into a body go on one line, as the same bytes.
    ui::Macros broken;
    broken[0] = {u"two\nlines", u"AT\r\nATZ", false, false};
    broken[1] = {u"hex", u"01\r\n02", true, false};
    const auto again = ui::parseMacroFile(ui::formatMacroFile(broken));
    ASSERT_TRUE(std::holds_alternative<ui::Macros>(again));
    for (int k : {0, 1})
        EXPECT_EQ(ui::macroBytes(std::get<ui::Macros>(again)[k], LineBreak::CrLf, TextEncoding::Utf8, systemBytes),
                  ui::macroBytes(broken[k], LineBreak::CrLf, TextEncoding::Utf8, systemBytes));
    EXPECT_EQ(std::get<ui::Macros>(again)[0].name, u"two lines");

    // Written by hand: a byte-order mark, CR LF, comments, blank lines, spaces.
    const auto byHand =
        ui::parseMacroFile("\xEF\xBB\xBF# mine\r\n\r\n   \r\nF10  \"Poll\"  text+break  every 500 : AT+STAT?\r\n");
    ASSERT_TRUE(std::holds_alternative<ui::Macros>(byHand));
    EXPECT_EQ(std::get<ui::Macros>(byHand)[9], (Macro{u"Poll", u"AT+STAT?", false, true, 500}));

    // CR, LF and CR LF each end a line, mixed in one file too.
    const auto ends = ui::parseMacroFile("F1 \"a\" text: x\rF2 \"b\" text: y\r\nF3 \"c\" text: z\n\rF4 \"d\" hex: 41");
    ASSERT_TRUE(std::holds_alternative<ui::Macros>(ends));
    const ui::Macros& m = std::get<ui::Macros>(ends);
    EXPECT_EQ(m[0].body, u"x");
    EXPECT_EQ(m[1].body, u"y");
    EXPECT_EQ(m[2].body, u"z");
    EXPECT_EQ(m[3].body, u"41");

    // A key given with neither name nor body has no macro, so that what is written back
    // (where such a key is left out) reads as the same macros.
    const auto empty = ui::parseMacroFile("F3 \"\"  hex every 100:\nF4 \"\" text:");
    ASSERT_TRUE(std::holds_alternative<ui::Macros>(empty));
    EXPECT_EQ(std::get<ui::Macros>(empty), ui::Macros{});
}

TEST(Macros, AFileThatCannotBeReadNamesItsFirstBadLine) {
    struct Case {
        const char* file;
        ui::MacroFileError error;
    } cases[] = {
        {"G1 \"a\" text: x", {1, Reason::BadKey}},
        {"F13 \"a\" text: x", {1, Reason::BadKey}},
        {"F0 \"a\" text: x", {1, Reason::BadKey}},
        {"F1x \"a\" text: x", {1, Reason::BadKey}},
        {"F01 \"a\" text: x", {1, Reason::BadKey}},
        {"F1 \"a\" text: x\rF01 \"b\" text: y", {2, Reason::BadKey}},
        {"# fine\n\nF1 \"a\" text: x\nF1 \"b\" text: y", {4, Reason::KeyTwice}},
        {"F2 a text: x", {1, Reason::BadName}},
        {"F2 \"a text: x", {1, Reason::BadName}},
        {"F2 \"a\\q\" text: x", {1, Reason::BadName}},
        {"F3 \"a\" txt: x", {1, Reason::BadKind}},
        {"F3 \"a\" text x", {1, Reason::BadKind}},
        {"F4 \"a\" text: \\q", {1, Reason::BadEscape}},
        {"F4 \"a\" hex: 0G", {1, Reason::NotHex}},
        {"F4 \"a\" text every 5: x", {1, Reason::BadRepeat}},
        {"F4 \"a\" text every ms: x", {1, Reason::BadRepeat}},
        {"when text login send text: x", {1, Reason::BadRule}},
        {"when text \"\" send text: x", {1, Reason::BadRule}},
        {"when hex \"zz\" send hex: 01", {1, Reason::BadRule}},
        {"when text \"a\" reply text: x", {1, Reason::BadRule}},
        {"off when text \"a\" send txt: x", {1, Reason::BadKind}},
        {"F5 \"a\" text: ok\r\nF6 \"\xff\" text: x", {2, Reason::NotUtf8}},
    };
    for (const Case& c : cases) {
        const auto read = ui::parseMacroFile(c.file);
        ASSERT_TRUE(std::holds_alternative<ui::MacroFileError>(read)) << c.file;
        EXPECT_EQ(std::get<ui::MacroFileError>(read), c.error) << c.file;
    }
}

// A pattern found in what arrives: across chunks, each occurrence once, without overlap
// (as the find bar counts).
TEST(Macros, AReplysPatternIsFoundAcrossChunksOnceForEachOccurrence) {
    struct Case {
        const char* name;
        std::string pattern;
        std::vector<std::string> chunks;
        std::vector<int> found;
    } cases[] = {
        {"split between two chunks", "login:", {"log", "in: "}, {0, 1}},
        {"split among three", "login:", {"l", "ogi", "n:"}, {0, 0, 1}},
        {"twice in one chunk", "login:", {"login: login:"}, {2}},
        {"no overlap", "aa", {"aaa", "a"}, {1, 1}},
        {"no overlap across chunks", "aba", {"ab", "aba", "ba"}, {0, 1, 1}},
        {"a run of the pattern's byte", "--", {"-----"}, {2}},
        {"one byte", "\x15", {"\x15\x15", "x"}, {2, 0}},
        {"not found again in the next chunk", "ab", {"ab", "c", "ab"}, {1, 0, 1}},
    };
    for (const Case& c : cases) {
        ui::PatternWatch watch(c.pattern);
        std::vector<int> found;
        for (const auto& chunk : c.chunks) found.push_back(watch.feed(chunk));
        EXPECT_EQ(found, c.found) << c.name;
    }
}

// Macro files that hurt: a character cut in two, a file far too large, a FIFO (refused at
// once, never waited on), a symbolic link (followed), /dev/full on saving. Each gives its
// message and leaves the macros in use as they were.
TEST(Macros, HostileFilesGiveTheirMessageAndLeaveTheMacrosInUse) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vxnl48-macro-files-" + std::to_string(std::random_device()()));
    fs::create_directory(dir);
    auto write = [&dir](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).u16string();
    };
    std::vector<int> messages;
    testing_support::CapturedMessages captured(messages);
    ui::Macros inUse;
    inUse[0] = {u"Keep", u"me", false, false};
    testing_support::ScopedHook<ui::Macros> macros{ui::macros(), inUse};
    struct Case {
        const char* name;
        std::u16string path;
        int message;
    };
    std::vector<Case> cases = {
        {"a character cut in two", write("cut.txt", "F1 \"a\" text: ok\nF2 \"\xe6\xb8\" text: x\n"),
         res::IDS_MACRO_FILE_LINE},
        {"far too large", write("large.txt", std::string(2 << 20, '#')), res::IDS_MACRO_FILE_UNREADABLE},
        {"a folder", dir.u16string(), res::IDS_MACRO_FILE_UNREADABLE},
        {"not there", (dir / "missing.txt").u16string(), res::IDS_MACRO_FILE_UNREADABLE},
    };
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    cases.push_back({"a FIFO with no writer", (dir / "fifo").u16string(), res::IDS_MACRO_FILE_UNREADABLE});
    // A regular file whose size says 0 is read to its end all the same (and is no macro file).
    cases.push_back({"a file whose size says 0", u"/proc/self/status", res::IDS_MACRO_FILE_LINE});
#endif
    for (const Case& c : cases) {
        const auto problem = ui::loadMacros(c.path);
        ASSERT_TRUE(problem) << c.name;
        EXPECT_EQ(problem->message, c.message) << c.name;
        EXPECT_EQ(ui::macros(), inUse) << c.name;
    }
#ifndef _WIN32
    // A symbolic link is followed to the file it names.
    const std::u16string good = write("good.txt", "F2 \"Link\" hex: 41\n");
    fs::create_symlink(dir / "good.txt", dir / "link.txt");
    EXPECT_FALSE(ui::loadMacros((dir / "link.txt").u16string()));
    EXPECT_EQ(ui::macros()[1].name, u"Link");
    // A place that takes no file (the full disk's device): the save says so.
    const auto full = ui::saveMacros(u"/dev/full");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->message, res::IDS_SAVE_FAILED);
    // A FIFO with no reader: refused at once, never waited on, and left a FIFO.
    const auto fifo = ui::saveMacros((dir / "fifo").u16string());
    ASSERT_TRUE(fifo);
    EXPECT_EQ(fifo->message, res::IDS_SAVE_FAILED);
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    // Saved through a symbolic link: the link stays a link, the file it names holds the
    // macros.
    ui::setMacros(inUse);
    EXPECT_FALSE(ui::saveMacros((dir / "link.txt").u16string()));
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    ui::setMacros({});
    EXPECT_FALSE(ui::loadMacros(good));
    EXPECT_EQ(ui::macros(), inUse) << "the file it names holds what was saved";
#endif
    EXPECT_EQ(messages, std::vector<int>{}) << "reading and writing a file shows no message itself: its window does";
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
