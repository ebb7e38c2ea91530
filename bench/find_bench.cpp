// Finding in a long history: a history of 64-byte lines (1 GB unless told, in megabytes),
// one line 90 % of the way back that holds a word found nowhere else, and a word on every
// line. Prints how long the first match of each takes, going back from the end and
// forwards from the start, and the rate of counting all matches, with and without case.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "history/history_find.h"

namespace {

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    const std::uint64_t size = megabytes << 20;
    history::ReceiveHistory h;
    std::string line = "2026-12-15 12:00:00 sensor 17 reading 0042 status OK temp 23.5\r\n";
    line.resize(64 - 2, ' ');
    line += "\r\n";
    const std::uint64_t rareAt = size / 10;
    std::string rare = line;
    rare.replace(20, 12, "needle-rare!");
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t o = 0; o < size; o += line.size())
        h.append(o / line.size() == rareAt / line.size() ? rare : line, 0);
    std::printf("find in %llu MB of 64-byte lines (made in %.0f ms)\n", static_cast<unsigned long long>(megabytes),
                msSince(start));

    struct Case {
        const char* name;
        history::FindPattern pattern;
    } cases[] = {
        {"a word on one line 90 % back", {"needle-rare!", true}},
        {"the same, either case", {"NEEDLE-RARE!", false}},
        {"a word on every line", {"status OK", true}},
        {"the same, either case", {"STATUS ok", false}},
        {"one byte", {"!", true}},
    };
    for (const Case& c : cases) {
        auto t = std::chrono::steady_clock::now();
        const auto back = history::findBackward(h, c.pattern, h.size());
        const double backMs = msSince(t);
        t = std::chrono::steady_clock::now();
        const auto forward = history::findForward(h, c.pattern, 0);
        const double forwardMs = msSince(t);
        t = std::chrono::steady_clock::now();
        const std::uint64_t count = history::countMatches(h, c.pattern, h.size());
        const double countMs = msSince(t);
        std::printf(
            "  \"%s\" (%s): first match back from the end %.1f ms (at %llu), from the start %.1f ms; "
            "%llu matches counted in %.0f ms (%.2f GB/s)\n",
            c.pattern.bytes.c_str(), c.name, backMs, static_cast<unsigned long long>(back.value_or(0)), forwardMs,
            static_cast<unsigned long long>(count), countMs, static_cast<double>(size) / 1e6 / countMs);
        (void)forward;
    }
    return 0;
}
