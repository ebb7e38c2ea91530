// The history as rows: the same rows in every view whether they are found as bytes arrive
// or at once; any row reached on its own; long lines cut at character starts; the byte a
// row shows. (What the rows say is in the reference cases, receive_view_reference_test.)
#include "ui/terminal/receive_rows.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "platform/utf.h"

using history::ReceiveHistory;
using platform::TextEncoding;
using ui::ReceiveRows;
using ui::ReceiveViewKind;
using ui::ReceiveViewSettings;

namespace {

constexpr history::Millis kStart = 1'765'000'000'000;

// The rows joined with CR LF; a finished last row ends in one.
std::u16string joined(const ReceiveHistory& h, const ReceiveRows& rows) {
    std::u16string out;
    for (const std::u16string& row : rows.text(h, 0, static_cast<std::size_t>(rows.count()))) out += row + u"\r\n";
    if (rows.count() > 0) {
        ui::RowStart last = rows.startOf(h, rows.count() - 1);
        if (rows.next(h, last, nullptr) != ReceiveRows::Step::Complete) out.erase(out.size() - 2);
    }
    return out;
}

// Short lines (no row is cut for length) with every kind of break, zero bytes, characters
// of several bytes, sends and the link's moments in the middle of lines and at their start.
ReceiveHistory shortLines(std::vector<std::uint64_t>* arrivals = nullptr) {
    const std::string sjis = "\x93\xfa\x96\x7b\x8c\xea";  // 日本語
    const std::string utf8 = "\xe6\x97\xa5\xe6\x9c\xac";  // 日本
    std::string bytes = sjis + "\r\n" + utf8 + "\r" + std::string("a\0b", 3) + "\n\n\r\r\n" + "tail";
    for (int i = 0; i < 100; ++i) bytes.push_back(static_cast<char>(i * 7));
    bytes += "\r\nend";
    const std::map<std::size_t, std::vector<std::string>> sends = {
        {1, {"AT\r\n"}}, {12, {"x"}}, {16, {"\x93\xfa\r"}}, {20, {"one", "two\n\n"}}, {60, {std::string(20, 'y')}}};
    const std::map<std::size_t, ReceiveHistory::Event> moments = {{5, ReceiveHistory::Event::LinkLost},
                                                                  {8, ReceiveHistory::Event::Reconnected},
                                                                  {30, ReceiveHistory::Event::LinkLost}};
    ReceiveHistory h;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const history::Millis t = kStart + static_cast<history::Millis>(i) * 10;
        if (auto s = sends.find(i); s != sends.end())
            for (const std::string& sent : s->second) h.markSent(sent, t);
        if (auto m = moments.find(i); m != moments.end()) h.mark(m->second, t);
        h.append(bytes.substr(i, 1), t);
        if (arrivals) arrivals->push_back(h.size());
    }
    return h;
}

// With `escapes`, the text views that read escape sequences too.
std::vector<ReceiveViewSettings> everyView(bool escapes = false) {
    std::vector<ReceiveViewSettings> views;
    for (auto kind : {ReceiveViewKind::Text, ReceiveViewKind::Hex})
        for (auto encoding : {TextEncoding::Utf8, TextEncoding::ShiftJis, TextEncoding::Latin1})
            for (bool stamps : {false, true})
                for (bool echo : {false, true})
                    for (bool markers : {false, true})
                        for (bool reading : {false, true}) {
                            if (reading && (!escapes || kind != ReceiveViewKind::Text)) continue;
                            ReceiveViewSettings v{kind, encoding, stamps};
                            v.localEcho = echo;
                            v.markers = markers;
                            v.escapes = reading;
                            views.push_back(v);
                        }
    return views;
}

std::string nameOf(const ReceiveViewSettings& view) {
    return std::to_string(int(view.kind)) + " " + std::to_string(int(view.encoding)) + " stamps " +
           std::to_string(view.timeStamps) + " echo " + std::to_string(view.localEcho) + " markers " +
           std::to_string(view.markers) + " escapes " + std::to_string(view.escapes);
}

TEST(ReceiveRows, AreTheSameRowsInEveryViewHoweverTheyAreFound) {
    const ReceiveHistory h = shortLines();
    for (const ReceiveViewSettings& view : everyView(true)) {
        SCOPED_TRACE(nameOf(view));
        ReceiveRows rows(view);
        rows.update(h);
        // Walked from the start, the rows the index counted.
        std::u16string walked;
        ui::RowStart pos;
        while (rows.next(h, pos, &walked) == ReceiveRows::Step::Complete) walked += u"\r\n";
        EXPECT_EQ(platform::utf16ToUtf8(joined(h, rows)), platform::utf16ToUtf8(walked));
        // Any row on its own is the same row.
        const auto all = rows.text(h, 0, static_cast<std::size_t>(rows.count()));
        ASSERT_EQ(all.size(), rows.count());
        for (std::uint64_t r = 0; r < rows.count(); ++r) EXPECT_EQ(rows.text(h, r, 1).at(0), all[r]) << "row " << r;
    }
    // Found as the bytes arrive, a byte at a time: the same rows.
    std::vector<std::uint64_t> arrivals;
    ReceiveHistory growing;
    const ReceiveHistory whole = shortLines(&arrivals);
    for (const ReceiveViewSettings& view : everyView(true)) {
        ReceiveRows atOnce(view), asTheyCame(view);
        atOnce.update(whole);
        ReceiveHistory partial;
        const std::string bytes = whole.bytes(0, whole.size());
        std::size_t marker = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            for (; marker < whole.markers().size() && whole.markers()[marker].offset == i; ++marker) {
                const auto& m = whole.markers()[marker];
                if (m.sent)
                    partial.markSent(*m.sent, m.time);
                else
                    partial.mark(m.event, m.time);
            }
            partial.append(bytes.substr(i, 1), kStart + static_cast<history::Millis>(i) * 10);
            asTheyCame.update(partial);
        }
        EXPECT_EQ(asTheyCame.count(), atOnce.count());
        EXPECT_EQ(asTheyCame.text(partial, 0, 1000), atOnce.text(whole, 0, 1000));
    }
}

// Rows counted without their text (the scan's way, block by block) start where the rows
// walked with their text start: over block ends, with CR LF cut by them, lines of every
// length up to past a full row, characters of several bytes, sends and the link's moments.
TEST(ReceiveRows, RowsCountedWithoutTheirTextStartWhereTheWalkedRowsStart) {
    std::mt19937 random(5);
    const std::string pieces[] = {"a", "bc", "\r", "\n", "\r\n", "\xe6\x97\xa5", "\x93\xfa", std::string(1, '\0')};
    ReceiveHistory h;
    history::Millis t = kStart;
    while (h.size() < 3 * ReceiveHistory::kBlockSize + 777) {
        std::string chunk;
        const int kind = static_cast<int>(random() % 100);
        if (kind < 3) {
            chunk = std::string(ui::ReceiveRows::kRowBytes - 2 + random() % 5, 'L');  // about a full row
        } else if (kind < 4) {
            h.markSent("sent\r\n", t);
        } else if (kind < 5) {
            h.mark(kind % 2 ? ReceiveHistory::Event::LinkLost : ReceiveHistory::Event::Reconnected, t);
        } else {
            for (int i = static_cast<int>(random() % 40); i >= 0; --i) chunk += pieces[random() % 8];
        }
        if (!chunk.empty()) h.append(chunk, t += 3);
    }
    for (const ReceiveViewSettings& view : everyView(true)) {
        if (view.kind != ReceiveViewKind::Text) continue;
        SCOPED_TRACE(nameOf(view));
        ReceiveRows rows(view);
        rows.update(h);
        ui::RowStart counted, walked;
        std::uint64_t n = 0;
        for (;; ++n) {
            std::u16string text;
            const auto a = rows.next(h, counted, nullptr), b = rows.next(h, walked, &text);
            ASSERT_EQ(a, b) << "row " << n;
            ASSERT_EQ(counted, walked) << "row " << n << " at " << walked.offset;
            if (a != ReceiveRows::Step::Complete) {
                n += a == ReceiveRows::Step::Unfinished;  // the last row, not yet ended
                break;
            }
        }
        EXPECT_EQ(n, rows.count());
    }
}

TEST(ReceiveRows, ALongLineGoesOnInRowsThatStartOnCharacters) {
    struct Case {
        const char* name;
        TextEncoding encoding;
        std::string character;  // repeated to make the line
    } cases[] = {
        {"ASCII", TextEncoding::Utf8, "x"},
        {"UTF-8, three bytes", TextEncoding::Utf8, "\xe6\x97\xa5"},
        {"Shift_JIS, two bytes after one", TextEncoding::ShiftJis, "a\x93\xfa"},
        {"EUC-JP", TextEncoding::EucJp, "\xc6\xfc"},
    };
    for (const Case& c : cases) {
        std::string line;
        while (line.size() < 100'000) line += c.character;
        ReceiveHistory h;
        for (std::size_t i = 0; i < line.size(); i += 4096) h.append(line.substr(i, 4096), kStart);
        h.append("\r\nnext", kStart);
        ReceiveRows rows({ReceiveViewKind::Text, c.encoding, false});
        rows.update(h);
        const auto all = rows.text(h, 0, 1'000'000);
        ASSERT_EQ(all.size(), rows.count()) << c.name;
        EXPECT_EQ(all.back(), u"next") << c.name;
        std::u16string together;
        for (std::size_t r = 0; r + 1 < all.size(); ++r) {
            EXPECT_LE(all[r].size(), ReceiveRows::kRowBytes) << c.name;
            EXPECT_EQ(all[r].find(u'\uFFFD'), std::u16string::npos) << c.name << ": row " << r << " cuts a character";
            together += all[r];
        }
        std::u16string expected;
        platform::LocaleDecoder whole(c.encoding);
        whole.decode(reinterpret_cast<const std::uint8_t*>(line.data()), line.size(), expected);
        whole.finish(expected);
        EXPECT_EQ(together, expected) << c.name;
        EXPECT_LT(all.size(), line.size() / ReceiveRows::kRowBytes + 3) << c.name;
    }
}

// A character whose last bytes have not arrived yet is not shown until they do; once the
// link ends it can no longer be whole, and shows as U+FFFD.
TEST(ReceiveRows, ACharacterCutByTheEndOfWhatArrivedWaitsForItsLastBytes) {
    struct Case {
        TextEncoding encoding;
        std::string first, rest;
        std::u16string whole;
    } cases[] = {
        {TextEncoding::ShiftJis, "A\x88", "\x9F", u"A\u4E9C"},
        {TextEncoding::EucJp, "A\xB0", "\xA1", u"A\u4E9C"},
        {TextEncoding::Utf8, "A\xE3", "\x81\x82", u"A\u3042"},
        {TextEncoding::Utf8, "A\xE3\x81", "\x82", u"A\u3042"},
    };
    for (const Case& c : cases) {
        ReceiveViewSettings view;
        view.encoding = c.encoding;
        for (bool lost : {false, true}) {
            ReceiveHistory h;
            ReceiveRows rows(view);
            h.append(c.first, kStart);
            rows.update(h);
            EXPECT_EQ(rows.text(h, 0, 1), std::vector<std::u16string>{u"A"}) << c.first;
            if (lost) {
                ReceiveViewSettings marked = view;
                marked.markers = true;
                ReceiveRows withMarks(marked);
                h.mark(ReceiveHistory::Event::LinkLost, kStart);
                withMarks.update(h);
                EXPECT_EQ(withMarks.text(h, 0, 1), std::vector<std::u16string>{u"A\uFFFD"}) << c.first;
                continue;
            }
            h.append(c.rest, kStart);
            rows.update(h);
            EXPECT_EQ(rows.text(h, 0, 1), std::vector<std::u16string>{c.whole}) << c.first;
        }
    }
}

// Rows taken in a slice at a time (a flood of short lines, a whole history in a new view):
// each slice leaves whole rows and how far they reach, and the slices together give the
// rows of one update, marks, points and all.
TEST(ReceiveRows, RowsTakenInSlicesAreTheRowsTakenAtOnce) {
    ReceiveHistory h;
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes += (i % 7 == 0) ? "\r\n" : (i % 3 == 0 ? "ab\n" : "\n");
    h.append(bytes, kStart);
    for (ReceiveViewKind kind : {ReceiveViewKind::Text, ReceiveViewKind::Hex}) {
        ReceiveRows once({kind, TextEncoding::Utf8, false}), sliced({kind, TextEncoding::Utf8, false});
        once.update(h);
        int slices = 1;
        std::uint64_t reach = 0;
        while (!sliced.update(h, ReceiveRows::Clock::now())) {  // a deadline already past
            ++slices;
            EXPECT_GT(sliced.reach(), reach) << "each slice takes in more";
            reach = sliced.reach();
            const auto last = sliced.text(h, sliced.count() - 1, 2);
            ASSERT_EQ(last.size(), 1u) << "no row beyond those counted";
        }
        EXPECT_EQ(sliced.reach(), h.size());
        ASSERT_EQ(sliced.count(), once.count());
        if (kind == ReceiveViewKind::Text) {  // a slice past its time ends with its block
            EXPECT_GE(slices, static_cast<int>(h.size() / ReceiveHistory::kBlockSize));
        }
        for (std::uint64_t row : {std::uint64_t(0), once.count() / 3, once.count() - 1})
            EXPECT_EQ(sliced.text(h, row, 3), once.text(h, row, 3)) << row;
        for (std::uint64_t o : {std::uint64_t(5), std::uint64_t(bytes.size() / 2), std::uint64_t(bytes.size() - 2)}) {
            EXPECT_EQ(sliced.rowOf(h, o), once.rowOf(h, o)) << o;
            EXPECT_EQ(sliced.pointOf(h, o).column, once.pointOf(h, o).column) << o;
        }
    }
}

TEST(ReceiveRows, TheRowOfAByteAndHexRowsOfAnyWidth) {
    ReceiveHistory h;
    h.append(std::string("ab\r\ncd\r\n") + std::string(40, 'z'), kStart);
    ReceiveRows text({ReceiveViewKind::Text, TextEncoding::Utf8, false});
    text.update(h);
    struct Case {
        std::uint64_t offset, row;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {7, 2}, {8, 2}, {47, 2}};
    for (const Case& c : cases) EXPECT_EQ(text.rowOf(h, c.offset), c.row) << "offset " << c.offset;

    // A row exactly full, then its line break, in one chunk and in two.
    for (std::size_t split : {std::size_t(0), ReceiveRows::kRowBytes}) {
        const std::string full = std::string(ReceiveRows::kRowBytes, 'x') + "\r\nnext";
        ReceiveHistory exact;
        exact.append(full.substr(0, split), kStart);
        exact.append(full.substr(split), kStart);
        ReceiveRows rows({ReceiveViewKind::Text, TextEncoding::Utf8, false});
        rows.update(exact);
        EXPECT_EQ(rows.text(exact, 0, 5),
                  (std::vector<std::u16string>{std::u16string(ReceiveRows::kRowBytes, u'x'), u"next"}));
    }

    ReceiveRows hex({ReceiveViewKind::Hex, TextEncoding::Utf8, false}, 8);
    hex.update(h);
    ASSERT_EQ(hex.count(), 6u);
    EXPECT_EQ(hex.text(h, 0, 1).at(0), u"00000000  61 62 0D 0A 63 64 0D 0A  ab..cd..");
    EXPECT_EQ(hex.text(h, 5, 1).at(0), u"00000028  7A 7A 7A 7A 7A 7A 7A 7A  zzzzzzzz");
    EXPECT_EQ(hex.rowOf(h, 17), 2u);

    // The index stays small: every 64th row's start, about 1 % of the bytes in 64-byte lines.
    ReceiveHistory lines;
    const std::string line(62, 'x');
    for (int i = 0; i < 16384; ++i) lines.append(line + "\r\n", kStart);
    ReceiveRows many;
    many.update(lines);
    EXPECT_EQ(many.count(), 16384u);
    EXPECT_LT(many.memoryUsed(), lines.size() / 50);
    EXPECT_EQ(many.text(lines, 16383, 5), std::vector<std::u16string>{platform::utf8ToUtf16(line)});
}

// Rows counted a block at a time are the rows walked one by one: CR LF split between two
// blocks, a CR last in a block, rows of exactly the longest length and one byte more, long
// lines cut at characters of several bytes, breaks in runs, and sends among them.
TEST(ReceiveRows, RowsCountedABlockAtATimeAreTheRowsWalkedOneByOne) {
    const std::size_t block = ReceiveHistory::kBlockSize, longest = ReceiveRows::kRowBytes;
    ReceiveHistory h;
    std::string bytes;
    auto add = [&](const std::string& piece) {
        bytes += piece;
        h.append(piece, kStart);
    };
    add(std::string(block - 1, 'a').replace(10, 2, "\r\n") + "\r");  // CR last in the block
    add("\n" + std::string(longest, 'b') + "\n" + std::string(longest + 1, 'c') + "\r\n\n\r\r");
    std::string kanji;  // long lines of characters of two and three bytes, cut into rows
    for (int i = 0; i < 1500; ++i) kanji += "\xe6\x97\xa5\x88\x9f";
    add(kanji + "\n" + "a" + kanji + "\r\n" + std::string(3 * longest + 5, 'e'));
    std::uint64_t state = 7;
    while (h.size() < 3 * block - 3) {  // short lines of every break, to just before a block's end
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::size_t length = (state >> 33) % 90;
        const char* breaks[] = {"\n", "\r\n", "\r", "\n\n"};
        add(std::string(length, 'd') + breaks[(state >> 20) % 4]);
        if ((state >> 40) % 50 == 0) h.markSent("sent\r\n", kStart);
    }
    add("x\r");
    add("\nyz");  // CR LF across the third block's end, a row unfinished
    auto sameRows = [](const ReceiveHistory& h, TextEncoding encoding, bool echo) {
        ReceiveViewSettings view{ReceiveViewKind::Text, encoding, false};
        view.localEcho = echo;
        ReceiveRows rows(view);
        rows.update(h);
        std::vector<ui::RowStart> starts{ui::RowStart{}};
        ui::RowStart pos;
        for (std::u16string row; rows.next(h, pos, &row) == ReceiveRows::Step::Complete; row.clear())
            starts.push_back(pos);
        ASSERT_EQ(rows.count(), starts.size())
            << "the rows and the unfinished last, echo " << echo << " in " << int(encoding);
        for (std::uint64_t r = 0; r < starts.size(); r += 61) EXPECT_EQ(rows.startOf(h, r), starts[r]) << r;
    };
    for (auto [encoding, echo] : {std::pair{TextEncoding::Utf8, false}, std::pair{TextEncoding::Utf8, true},
                                  std::pair{TextEncoding::ShiftJis, true}, std::pair{TextEncoding::Latin1, false}})
        sameRows(h, encoding, echo);
    // A row's end inside a character whose last bytes are in the next block.
    std::string wide;
    for (int i = 0; i < 1000; ++i) wide += "\xe6\x97\xa5";
    for (std::size_t shift : {0, 1, 2}) {
        ReceiveHistory cut;
        cut.append(std::string(block - longest - 2 - shift, 'a') + "\n" + wide, kStart);
        sameRows(cut, TextEncoding::Utf8, false);
    }
}

// Where a byte shows (what a find selects and marks): in every view the row and column
// found show that byte; in Shift_JIS a second byte that reads as ASCII is no place to start.
TEST(ReceiveRows, EachByteShowsWhereItsPointSays) {
    const ReceiveHistory h = shortLines();
    for (const ReceiveViewSettings& v : everyView()) {
        ReceiveRows rows(v, v.kind == ReceiveViewKind::Hex ? 8 : ReceiveRows::kHexBytes);
        rows.update(h);
        const history::AcceptMatch starts = ui::characterStarts(h, v.encoding);
        int checked = 0;
        for (std::uint64_t o = 0; o < h.size(); ++o) {
            const std::uint8_t b = h.at(o);
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", b);
            std::u16string expected(1, char16_t(b));
            if (v.kind == ReceiveViewKind::Hex)
                expected = {char16_t(hex[0]), char16_t(hex[1])};
            else if (b < 0x20 || b > 0x7E || (starts && !starts(o)))
                continue;  // not shown as itself, or not a character of its own
            const ReceiveRows::Point p = rows.pointOf(h, o);
            const std::u16string row = rows.text(h, p.row, 1).at(0);
            ASSERT_EQ(row.substr(p.column, expected.size()), expected)
                << "offset " << o << " in " << platform::utf16ToUtf8(row);
            ++checked;
        }
        EXPECT_GT(checked, 20);
    }
    // 日本 in Shift_JIS: 0x96 0x7B holds "{" as its second byte, 0x83 0x41 an "A".
    ReceiveHistory sjis;
    sjis.append(
        "\x93\xfa\x96\x7b{\x83\x41"
        "A",
        kStart);
    const history::AcceptMatch starts = ui::characterStarts(sjis, TextEncoding::ShiftJis);
    std::vector<bool> at;
    for (std::uint64_t o = 0; o < sjis.size(); ++o) at.push_back(starts(o));
    EXPECT_EQ(at, (std::vector<bool>{true, false, true, false, true, true, false, true}));

    // However long a line of double-byte characters, asked in any order, with or without a
    // row start to help: 亜 is 0x88 0x9F, so 0x9F 0x88 sits across two characters.
    ReceiveHistory line;
    std::string kanji;
    for (int i = 0; i < 20000; ++i) kanji += "\x88\x9F";
    line.append("x" + kanji, kStart);
    const history::AcceptMatch plain = ui::characterStarts(line, TextEncoding::ShiftJis);
    const history::AcceptMatch helped = ui::doubleByteStarts(line, platform::ByteForm::ShiftJis,
                                                             [](std::uint64_t o) { return 1 + (o - 1) / 2048 * 2048; });
    for (const auto* starts : {&plain, &helped})
        for (std::uint64_t o : {std::uint64_t(30001), std::uint64_t(9), std::uint64_t(30000), std::uint64_t(40000),
                                std::uint64_t(2), std::uint64_t(39999)})
            EXPECT_EQ((*starts)(o), o % 2 == 1) << o;
    EXPECT_EQ(history::countMatches(line, {"\x9F\x88", true}, line.size(), plain), 0u);
    EXPECT_EQ(history::countMatches(line, {"\x88\x9F", true}, line.size(), plain), 20000u);
}

// In UTF-8, a continuation byte that no character takes shows as U+FFFD of its own: a find
// may start there (random bytes were not found from their first), never inside a character.
TEST(ReceiveRows, AStrayContinuationByteIsACharacterOfItsOwn) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<bool> starts;
    } cases[] = {
        {"stray first", "\xB0\x15", {true, true}},
        {"after a whole character", "\xC3\xA9\xB0", {true, false, true}},
        {"a lead cut short", "\xE3\x81\x41", {true, true, true}},
        {"whole", "\xE3\x81\x82", {true, false, false}},
        {"too long a form", "\xC0\x80", {true, true}},
        {"four bytes", "\xF0\x9F\x98\x80", {true, false, false, false}},
        {"a run", "\x80\x80\x80\x80\x80", {true, true, true, true, true}},
        {"still coming", "\xE3\x81", {true, false}},
    };
    for (const Case& c : cases) {
        ReceiveHistory h;
        h.append(c.bytes, kStart);
        const history::AcceptMatch starts = ui::characterStarts(h, TextEncoding::Utf8);
        std::vector<bool> at;
        for (std::uint64_t o = 0; o < h.size(); ++o) at.push_back(starts(o));
        EXPECT_EQ(at, c.starts) << c.what;
    }
    ReceiveHistory random;
    random.append("\xB0\x15\xDE\xFBu\tiy", kStart);
    ReceiveRows rows(ReceiveViewSettings{ReceiveViewKind::Text, TextEncoding::Utf8, false});
    rows.update(random);
    EXPECT_EQ(rows.text(random, 0, 1).at(0).substr(0, 2), u"\uFFFD\x15");
    EXPECT_EQ(history::countMatches(random, {"\xB0\x15\xDE", true}, random.size(),
                                    ui::characterStarts(random, TextEncoding::Utf8)),
              1u);
}

}  // namespace

// Reading escape sequences, a row is its line as a terminal leaves it, and comes with the
// runs of its pens: the text and the runs for a table of lines.
TEST(ReceiveRows, ReadingEscapesEachRowIsItsLineAsATerminalLeavesIt) {
    auto described = [](const std::u16string& text, const ReceiveRows::Runs& runs) {
        std::string out;
        for (const vt::Line::Run& r : runs) {
            out += "[" + platform::utf16ToUtf8(text.substr(r.start, r.length));
            if (r.pen.foreground.kind() == vt::Color::Kind::Indexed)
                out += " fg" + std::to_string(r.pen.foreground.index());
            if (r.pen.foreground.kind() == vt::Color::Kind::Rgb) out += " rgb";
            if (r.pen.background.kind() != vt::Color::Kind::Default) out += " bg";
            if (r.pen.attributes & vt::kBold) out += " bold";
            if (r.pen.attributes & vt::kUnderline) out += " underline";
            if (r.pen.attributes & vt::kInverse) out += " inverse";
            out += "]";
        }
        return out;
    };
    struct Case {
        const char* what;
        std::string in;
        std::vector<std::string> rows;  // each row's runs, as `described` gives them
    } cases[] = {
        {"colours", "\x1b[31mRED\x1b[0m plain\n", {"[RED fg1][ plain]"}},
        {"the pen goes on to the next line",
         "\x1b[1;4mA\nB\x1b[m\nC\n",
         {"[A bold underline]", "[B bold underline]", "[C]"}},
        {"256 colours and 24-bit", "\x1b[38;5;196ma\x1b[38;2;1;2;3mb\x1b[48;5;4mc\n", {"[a fg196][b rgb][c rgb bg]"}},
        {"a progress line shows its last state", "10%\r20%\r100%\n", {"[100%]"}},
        {"a CR LF ends a row once", "a\r\nb\r\n", {"[a]", "[b]"}},
        {"BS, and what overwrites", "ab\bc\n", {"[ac]"}},
        {"HT to the next stop of eight", "a\tb\n", {"[a       b]"}},
        {"EL erases to the end", "abcdef\r\x1b[Kxy\n", {"[xy]"}},
        {"a shell's line editing: cursor left and insert", "abd\x1b[D\x1b[@c\n", {"[abcd]"}},
        {"and delete", "abXc\x1b[2D\x1b[P\n", {"[abc]"}},
        {"other sequences are read and dropped", "\x1b]0;title\x07\x1b[?25l\x1b[2J\x1bPq#0\x1b\\x\n", {"[x]"}},
        {"a sequence never ended hides no more than its longest (over two rows)",
         "\x1b]" + std::string(5000, 'x') + "\n",
         {"", "[" + std::string(5000 - vt::Parser::kLongestString, 'x') + "]"}},
        {"binary that looks like ESC",
         "\x1b\x1b[\x1b"
         "ab\n",
         {"[b]"}},
        {"inverse", "\x1b[7mi\n", {"[i inverse]"}},
    };
    for (const Case& c : cases) {
        ReceiveHistory h;
        h.append(c.in, kStart);
        ReceiveViewSettings view{ReceiveViewKind::Text, TextEncoding::Utf8, false};
        view.escapes = true;
        ReceiveRows rows(view);
        rows.update(h);
        std::vector<ReceiveRows::Runs> runs;
        const auto text = rows.text(h, 0, 100, &runs);
        std::vector<std::string> got;
        for (std::size_t r = 0; r < text.size(); ++r) got.push_back(described(text[r], runs[r]));
        EXPECT_EQ(got, c.rows) << c.what;
        // Cut into chunks of every size, and counted as they come: the same rows.
        for (std::size_t piece : {1, 2, 3, 7}) {
            ReceiveHistory cut;
            ReceiveRows asTheyCame(view);
            for (std::size_t i = 0; i < c.in.size(); i += piece) {
                cut.append(c.in.substr(i, piece), kStart);
                asTheyCame.update(cut);
            }
            EXPECT_EQ(asTheyCame.text(cut, 0, 100), text) << c.what << " in pieces of " << piece;
        }
    }
    // Off, the bytes read as today: the sequence's characters show.
    ReceiveHistory h;
    h.append("\x1b[31mRED\r\n", kStart);
    ReceiveRows plain({ReceiveViewKind::Text, TextEncoding::Utf8, false});
    plain.update(h);
    EXPECT_EQ(plain.text(h, 0, 1).at(0), u"\x1b[31mRED");
}

// A long colour log read with escapes: every row reached on its own (from the pen its mark
// keeps) is the row walked from the start, long lines go on in rows with their pen, a
// sequence cut by a row's end or a block's goes on, and each shown byte is where its point
// says.
TEST(ReceiveRows, ReadingEscapesAnyRowOfALongColourLogIsReachedAtOnce) {
    std::mt19937 random(11);
    const char* pieces[] = {"\x1b[31m",
                            "\x1b[1;32m",
                            "\x1b[0m",
                            "\x1b[38;5;208m",
                            "\x1b[48;2;10;20;30m",
                            "text ",
                            "\xe6\x97\xa5",
                            "\r",
                            "\r\n",
                            "\n",
                            "\x1b]0;t\x07",
                            "\x1b[K",
                            "\b",
                            "\t"};
    ReceiveHistory h;
    while (h.size() < 2 * ReceiveHistory::kBlockSize + 999) {
        std::string chunk;
        if (random() % 200 == 0) chunk = std::string(ReceiveRows::kEscapeRowBytes + random() % 9000, 'L');
        for (int i = static_cast<int>(random() % 30); i >= 0; --i) chunk += pieces[random() % std::size(pieces)];
        h.append(chunk, kStart);
    }
    for (auto encoding : {TextEncoding::Utf8, TextEncoding::Latin1}) {
        ReceiveViewSettings view{ReceiveViewKind::Text, encoding, false};
        view.escapes = true;
        ReceiveRows rows(view);
        rows.update(h);
        ASSERT_GT(rows.count(), 3 * ReceiveRows::kRowsPerMark);
        std::vector<ReceiveRows::Runs> allRuns;
        const auto all = rows.text(h, 0, static_cast<std::size_t>(rows.count()), &allRuns);
        ASSERT_EQ(all.size(), rows.count());
        for (std::uint64_t r = 0; r < rows.count(); r += 7) {
            std::vector<ReceiveRows::Runs> runs;
            ASSERT_EQ(rows.text(h, r, 1, &runs).at(0), all[r]) << "row " << r;
            ASSERT_EQ(runs.at(0), allRuns[r]) << "row " << r;
        }
        for (const auto& row : all) EXPECT_EQ(row.find(u'\x1b'), std::u16string::npos);
        // Where a byte of text shows: the point's column holds it, unless a later byte
        // overwrote it.
        int checked = 0;
        for (std::uint64_t o = 0; o < h.size(); o += 61) {
            if (h.at(o) != 't' && h.at(o) != 'L') continue;
            const ReceiveRows::Point p = rows.pointOf(h, o);
            ASSERT_LT(p.row, rows.count());
            if (p.column < all[p.row].size() && all[p.row][p.column] == h.at(o)) ++checked;
        }
        EXPECT_GT(checked, 30);
    }
}
