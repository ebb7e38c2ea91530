// Finding bytes in a history: against a plain search of the same bytes, across chunks and
// blocks, with and without case, where a match may not start, and stopped.
#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "history/history_find.h"
#include "vt/parser.h"

namespace {

using history::FindPattern;
using history::ReceiveHistory;

// Builds a history out of pieces of `chunk` bytes, the last one possibly shorter. They all carry
// time 0, since searching does not depend on arrival times.
ReceiveHistory historyOf(const std::string& bytes, std::size_t chunk = 1000) {
    ReceiveHistory h;
    for (std::size_t i = 0; i < bytes.size(); i += chunk) h.append(bytes.substr(i, chunk), 0);
    return h;
}

// The plain answers, on a string.
bool sameByte(char a, char b, bool caseSensitive) {
    // Folds the letters A to Z and leaves other bytes alone, so bytes of 0x80 and above match only
    // themselves, with or without case.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    return caseSensitive ? a == b : lower(a) == lower(b);
}
bool matchesAt(const std::string& s, const FindPattern& p, std::size_t i) {
    // The length check comes first, so a pattern that would run past the end never gets to index
    // the string.
    if (i + p.bytes.size() > s.size()) return false;
    for (std::size_t j = 0; j < p.bytes.size(); ++j)
        if (!sameByte(s[i + j], p.bytes[j], p.caseSensitive)) return false;
    return true;
}

TEST(HistoryFind, AgreesWithAPlainSearchAcrossChunksAndBlocks) {
    std::mt19937 random(7);
    const std::string alphabet = "abAB\r\n";
    std::string bytes(3 * ReceiveHistory::kBlockSize + 1234, 'a');
    for (char& c : bytes) c = alphabet[random() % alphabet.size()];
    for (std::size_t chunk : {1u, 777u, 65536u}) {
        const ReceiveHistory h = historyOf(bytes, chunk);
        for (int round = 0; round < 60; ++round) {
            FindPattern p;
            const std::size_t length = 1 + random() % 6;
            for (std::size_t j = 0; j < length; ++j) p.bytes.push_back(alphabet[random() % alphabet.size()]);
            p.caseSensitive = random() % 2;
            // Offsets near the blocks' edges, where a match can be split.
            const std::uint64_t edges[] = {0,
                                           1,
                                           ReceiveHistory::kBlockSize - 3,
                                           ReceiveHistory::kBlockSize,
                                           2 * ReceiveHistory::kBlockSize - 1,
                                           std::uint64_t(random() % bytes.size()),
                                           bytes.size() - 2,
                                           bytes.size()};
            for (std::uint64_t from : edges) {
                std::optional<std::uint64_t> next, previous;
                for (std::size_t i = from; i < bytes.size() && !next; ++i)
                    if (matchesAt(bytes, p, i)) next = i;
                for (std::size_t i = from; i-- > 0 && !previous;)
                    if (matchesAt(bytes, p, i)) previous = i;
                std::uint64_t count = 0;
                for (std::size_t i = 0; i < from; ++i)
                    if (matchesAt(bytes, p, i)) ++count, i += p.bytes.size() - 1;
                SCOPED_TRACE("chunk " + std::to_string(chunk) + ", pattern \"" + p.bytes + "\" case " +
                             std::to_string(p.caseSensitive) + ", from " + std::to_string(from));
                EXPECT_EQ(history::findForward(h, p, from), next);
                EXPECT_EQ(history::findBackward(h, p, from), previous);
                EXPECT_EQ(history::countMatches(h, p, from), count);
            }
        }
    }
}

TEST(HistoryFind, CasesWhereAMatchMayNotStartAndNothingToFind) {
    // In Shift_JIS 0x83 0x41 is one character: its second byte is not an "A".
    const ReceiveHistory sjis = historyOf("\x83\x41 A \x83\x41");
    const history::AcceptMatch characterStarts = [](std::uint64_t o) { return o != 1 && o != 6; };
    struct Case {
        const char* name;
        const ReceiveHistory& h;
        FindPattern pattern;
        history::AcceptMatch accept;
        std::optional<std::uint64_t> forward, backward;
        std::uint64_t count;
    } cases[] = {
        {"every A", sjis, {"A", true}, {}, 1, 6, 3},
        {"only characters", sjis, {"A", true}, characterStarts, 3, 3, 1},
        {"either case", sjis, {"a", false}, characterStarts, 3, 3, 1},
        {"case counts", sjis, {"a", true}, {}, std::nullopt, std::nullopt, 0},
        {"longer than the history", sjis, {std::string(10, 'A'), true}, {}, std::nullopt, std::nullopt, 0},
        {"empty pattern", sjis, {"", true}, {}, std::nullopt, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(history::findForward(c.h, c.pattern, 0, c.accept), c.forward) << c.name;
        EXPECT_EQ(history::findBackward(c.h, c.pattern, c.h.size(), c.accept), c.backward) << c.name;
        EXPECT_EQ(history::countMatches(c.h, c.pattern, c.h.size(), c.accept), c.count) << c.name;
    }
    const ReceiveHistory empty;
    EXPECT_EQ(history::findForward(empty, {"x", true}, 0), std::nullopt);
    EXPECT_EQ(history::findBackward(empty, {"x", true}, 0), std::nullopt);
    EXPECT_EQ(history::countMatches(historyOf("aaaa"), {"aa", true}, 4), 2u) << "matches do not overlap";
    // A long pattern over a run of its byte, across chunks and blocks: each match once, and
    // the next looked for after it (not at every byte, which cost 25 s here).
    const ReceiveHistory run = historyOf(std::string(1 << 20, '='), 4093);
    const FindPattern longest{std::string(40000, '='), true};
    EXPECT_EQ(history::countMatches(run, longest, run.size()), (1u << 20) / 40000);
    const auto in = history::matchesIn(run, longest, 5, run.size());
    ASSERT_EQ(in.size(), ((1u << 20) - 5) / 40000);
    EXPECT_EQ(in[1], 40005u);
}

// Where a find that found a match stops among those counted, and its number: the same
// matches, without overlap, however the find came to it.
TEST(HistoryFind, AFindStopsOnlyAtTheMatchesCountedEachWithItsNumber) {
    struct Case {
        std::string bytes, pattern;
        std::uint64_t near;
        bool forward;
        history::CountedMatch expected;
    } cases[] = {
        {"aaaa", "aa", 0, true, {2, 1, 0}},     {"aaaa", "aa", 1, true, {2, 2, 2}},
        {"aaaa", "aa", 1, false, {2, 1, 0}},    {"aaaa", "aa", 3, true, {2, 2, 2}},
        {"-----", "--", 3, true, {2, 2, 2}},    {"-----", "--", 3, false, {2, 2, 2}},
        {"ababa", "aba", 2, true, {1, 1, 0}},   {"ababa", "aba", 2, false, {1, 1, 0}},
        {"x ab ab", "ab", 0, false, {2, 1, 2}}, {"none", "x", 0, true, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const auto got = history::countAround(historyOf(c.bytes, 2), {c.pattern, true}, c.near, c.forward);
        EXPECT_EQ(std::tie(got.count, got.index, got.offset),
                  std::tie(c.expected.count, c.expected.index, c.expected.offset))
            << c.bytes << " " << c.pattern << " " << c.near << " " << c.forward;
    }
}

TEST(HistoryFind, AStoppedSearchEndsWithoutAnAnswer) {
    const ReceiveHistory h = historyOf(std::string(1 << 20, 'a') + "needle", 65536);
    // Set before the searches begin, so the outcome does not depend on timing.
    const std::atomic<bool> stop{true};
    EXPECT_EQ(history::findForward(h, {"needle", true}, 0, {}, &stop), std::nullopt);
    EXPECT_EQ(history::findBackward(h, {"needle", true}, h.size(), {}, &stop), std::nullopt);
    // A stopped count gives 0 although the history holds one match, so the caller must look at its
    // own flag to tell "stopped" from "none".
    EXPECT_EQ(history::countMatches(h, {"needle", true}, h.size(), {}, &stop), 0u);
    // The same search without the flag finds the text right behind the 1,048,576 filler bytes, so
    // it was the flag that ended the others.
    EXPECT_EQ(history::findForward(h, {"needle", true}, 0), std::uint64_t(1 << 20));
}

}  // namespace

namespace {

// The bytes outside sequences and where each came from, as a reader from the start sees them
// (ASCII only, so that a byte is a character).
struct Stripped {
    std::string text;
    std::vector<std::uint64_t> from;
};
Stripped stripped(const std::string& bytes) {
    struct None {
        void print(char32_t) {}
        void execute(char32_t) {}
        void csi(const vt::Sequence&) {}
        void esc(const vt::Sequence&) {}
        void osc(const std::u32string&) {}
    } none;
    vt::Parser parser;
    Stripped s;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool before = parser.inSequence();
        parser.feed(static_cast<unsigned char>(bytes[i]), none);
        if (!before && !parser.inSequence()) s.text += bytes[i], s.from.push_back(i);
    }
    return s;
}

FindPattern skipping(std::string bytes, bool caseSensitive = true) {
    FindPattern p{std::move(bytes), caseSensitive};
    p.skipSequences = true;
    p.encoding = platform::TextEncoding::Utf8;
    return p;
}

}  // namespace

// Skipping sequences: a word coloured in pieces is found, text inside a sequence is not,
// text a CR overwrote still is, a sequence cut between chunks is one, and a sequence that
// never ends hides no more than the longest the reader keeps.
TEST(HistoryFind, SkippingSequencesFindsTextAsItReads) {
    struct Case {
        const char* what;
        std::string bytes, pattern;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> matches;  // offset, length
    } cases[] = {
        {"coloured in pieces", "x\x1b[31mR\x1b[1;32mE\x1b[0mD!", "RED", {{6, 14}}},
        {"inside a sequence", "\x1b[31mA\x1b[31m", "31m", {}},
        {"a title", "\x1b]0;secret\x07 secret", "secret", {{12, 6}}},
        {"overwritten by CR", "10%\r20%\r", "10%", {{0, 3}}},
        {"never ended", "\x1b]" + std::string(5000, 'x') + "needle", "needle", {{5002, 6}}},
        {"without overlap", "aaa\x1b[maaa", "aa", {{0, 2}, {2, 5}, {7, 2}}},
        {"C1 in UTF-8",
         "\xc2\x9b"
         "31mab",
         "ab",
         {{5, 2}}},
        {"C1 in UTF-8, its parameters",
         "\xc2\x9b"
         "31mab",
         "31",
         {}},
    };
    for (const Case& c : cases)
        for (std::size_t chunk : {1u, 3u, 100000u}) {
            const ReceiveHistory h = historyOf(c.bytes, chunk);
            const FindPattern p = skipping(c.pattern);
            std::vector<std::pair<std::uint64_t, std::uint64_t>> got;
            for (std::uint64_t m : history::matchesIn(h, p, 0, h.size()))
                got.emplace_back(m, history::matchLength(h, p, m));
            EXPECT_EQ(got, c.matches) << c.what << ", chunks of " << chunk;
            EXPECT_EQ(history::countMatches(h, p, h.size()), c.matches.size()) << c.what;
        }
    // Plain, the bytes are bytes.
    const ReceiveHistory h = historyOf("\x1b[31mA");
    EXPECT_EQ(history::findForward(h, {"31m", true}, 0), 2u);
}

// Against a plain search of the text a reader from the start leaves: from any offset, forwards,
// backwards and counted, across blocks, with sequences of every kind among the text.
TEST(HistoryFind, SkippingSequencesAgreesWithAPlainSearchOfTheText) {
    std::mt19937 random(3);
    const char* pieces[] = {
        "ab",     "a",         "B",      "\r\n", "\x1b[31m", "\x1b[0;1m", "\x1b]0;ab\x07", "\x1bPab\x1b\\",
        "\x1b(B", "\x1b[?25h", "b\x1b[K"};
    std::string bytes;
    while (bytes.size() < 2 * ReceiveHistory::kBlockSize + 999) bytes += pieces[random() % std::size(pieces)];
    const Stripped s = stripped(bytes);
    const ReceiveHistory h = historyOf(bytes, 4096);
    for (const char* text : {"ab", "aB", "ba", "b\r", "abab"}) {
        for (bool caseSensitive : {true, false}) {
            const FindPattern p = skipping(text, caseSensitive);
            const FindPattern plain{text, caseSensitive};
            const ReceiveHistory t = historyOf(s.text);
            for (std::uint64_t from : {std::uint64_t(0), std::uint64_t(random() % bytes.size()),
                                       std::uint64_t(ReceiveHistory::kBlockSize + 1), std::uint64_t(bytes.size())}) {
                // The same offset in the text: the first text byte at or after it.
                const std::uint64_t at =
                    static_cast<std::uint64_t>(std::lower_bound(s.from.begin(), s.from.end(), from) - s.from.begin());
                auto raw = [&](std::optional<std::uint64_t> o) -> std::optional<std::uint64_t> {
                    if (!o) return std::nullopt;
                    return s.from[*o];
                };
                SCOPED_TRACE(std::string(text) + " case " + std::to_string(caseSensitive) + " from " +
                             std::to_string(from));
                EXPECT_EQ(history::findForward(h, p, from), raw(history::findForward(t, plain, at)));
                EXPECT_EQ(history::findBackward(h, p, from), raw(history::findBackward(t, plain, at)));
                EXPECT_EQ(history::countMatches(h, p, from), history::countMatches(t, plain, at));
            }
        }
    }
}
