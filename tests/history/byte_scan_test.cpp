#include "history/byte_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Every length and start up to a few blocks, and runs long enough to fill the byte
// counters many times over: all of them hidden, none, and mixed.
TEST(ByteScan, CountsNulCrLfAtEveryStartAndLengthAndPastTheCountersReach) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> mixed(70000);
    for (auto& b : mixed) b = static_cast<std::uint8_t>("\0\r\na\x8d\x0a\xff"[random() % 7]);
    const auto expected = [](const std::uint8_t* p, std::size_t n) {
        std::size_t c = 0;
        for (std::size_t i = 0; i < n; ++i) c += p[i] == 0 || p[i] == '\r' || p[i] == '\n';
        return c;
    };
    for (std::size_t start = 0; start < 17; ++start)
        for (std::size_t n = 0; n < 70; ++n)
            ASSERT_EQ(history::countNulCrLf(mixed.data() + start, n), expected(mixed.data() + start, n))
                << start << " " << n;
    EXPECT_EQ(history::countNulCrLf(mixed.data() + 3, mixed.size() - 3), expected(mixed.data() + 3, mixed.size() - 3));
    const std::vector<std::uint8_t> allLf(255 * 16 * 3 + 5, '\n'), noneHidden(255 * 16 * 3 + 5, 'x');
    EXPECT_EQ(history::countNulCrLf(allLf.data(), allLf.size()), allLf.size());
    EXPECT_EQ(history::countNulCrLf(noneHidden.data(), noneHidden.size()), 0u);
}

// The first line break at every start and length, near and far, among bytes close to
// one (0x0c, 0x0e, 0x8d, 0x8a).
TEST(ByteScan, FindsTheFirstCrOrLfAtEveryStartAndLength) {
    std::mt19937 random(11);
    std::vector<std::uint8_t> bytes(300);
    for (auto& b : bytes) b = static_cast<std::uint8_t>("ab\x8d\x8a\xff\x0c\x0e"[random() % 7]);
    const auto expected = [](const std::uint8_t* p, std::size_t n) {
        std::size_t i = 0;
        while (i < n && p[i] != '\r' && p[i] != '\n') ++i;
        return i;
    };
    for (const std::size_t at : {0, 1, 15, 16, 17, 31, 32, 100, 299}) {
        for (const std::uint8_t brk : {'\r', '\n'}) {
            std::vector<std::uint8_t> b = bytes;
            b[at] = brk;
            if (at + 40 < b.size()) b[at + 40] = '\n';  // a later one never hides it
            for (std::size_t start = 0; start < 18; ++start)
                for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(15), std::size_t(16), std::size_t(33),
                                      b.size() - start})
                    ASSERT_EQ(history::findCrOrLf(b.data() + start, n), expected(b.data() + start, n))
                        << at << " " << start << " " << n;
        }
    }
    EXPECT_EQ(history::findCrOrLf(bytes.data(), bytes.size()), bytes.size()) << "none";
}

}  // namespace
