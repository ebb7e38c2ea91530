#include "history/history_find.h"

#include <array>
#include <cstring>
#include <vector>

#include "history/sequence_bytes.h"
#include "vt/parser.h"

namespace history {

namespace {

// How common a byte is in what devices send (text, numbers, some binary): the rarer a byte
// of the pattern, the fewer places need a closer look.
int commonness(std::uint8_t b) {
    if (b == ' ' || (b >= 'a' && b <= 'z')) return 255;
    if (b >= '0' && b <= '9') return 200;
    if (b == '\r' || b == '\n') return 190;
    if (b >= 'A' && b <= 'Z') return 150;
    if (b == '.' || b == ',' || b == ':' || b == '-' || b == '_' || b == '/' || b == '=') return 120;
    if (b >= 0x80) return 110;
    if (b == 0) return 100;
    if (b > 0x20 && b < 0x7F) return 60;
    return 30;
}

// Finds a pattern in spans of bytes. Where the pattern has a byte that is rare and does not
// change with case, memchr (which the C library runs many bytes at a time) looks for that
// byte and each place it finds is checked; where that byte turns out common, or there is
// none, Boyer-Moore-Horspool over the bytes, with the ASCII letters folded when the case
// does not count.
class Matcher {
  public:
    explicit Matcher(const FindPattern& pattern) : m_(pattern.bytes.size()) {
        for (int b = 0; b < 256; ++b)
            fold_[b] = static_cast<std::uint8_t>(!pattern.caseSensitive && b >= 'A' && b <= 'Z' ? b + 32 : b);
        for (char c : pattern.bytes) pattern_.push_back(fold_[static_cast<std::uint8_t>(c)]);
        skip_.fill(m_);
        for (std::size_t i = 0; i + 1 < m_; ++i) skip_[pattern_[i]] = m_ - 1 - i;
        int rarest = 256;
        for (std::size_t i = 0; i < m_; ++i) {
            const std::uint8_t b = pattern_[i];
            const bool caseFree = pattern.caseSensitive || b < 'a' || b > 'z';
            if (caseFree && commonness(b) < rarest) rarest = commonness(b), rare_ = i;
        }
        useRare_ = rarest <= 255;
    }

    std::size_t size() const { return m_; }

    // The first match in p[start, n), or npos.
    std::size_t find(const std::uint8_t* p, std::size_t n, std::size_t start) {
        if (m_ == 0 || n < m_ || start > n - m_) return npos;
        if (useRare_) {
            const std::uint8_t b = pattern_[rare_];
            for (std::size_t i = start; i <= n - m_;) {
                const void* hit = std::memchr(p + i + rare_, b, n - m_ + 1 - i);
                if (!hit) return npos;
                const std::size_t at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - p) - rare_;
                if (matchesAt(p + at)) return at;
                // A rare byte that is common here: past a few thousand looks, the other way.
                ++looks_;
                scanned_ += at + 1 - i;
                if (looks_ > 4096 && looks_ * 16 > scanned_) {
                    useRare_ = false;
                    return find(p, n, at + 1);
                }
                i = at + 1;
            }
            return npos;
        }
        const std::uint8_t last = pattern_[m_ - 1];
        for (std::size_t i = start; i + m_ <= n;) {
            const std::uint8_t c = fold_[p[i + m_ - 1]];
            if (c == last && matchesAt(p + i)) return i;
            i += skip_[c];
        }
        return npos;
    }

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  private:
    bool matchesAt(const std::uint8_t* p) const {
        for (std::size_t j = 0; j < m_; ++j)
            if (fold_[p[j]] != pattern_[j]) return false;
        return true;
    }

    std::size_t m_;
    std::array<std::uint8_t, 256> fold_{};
    std::vector<std::uint8_t> pattern_;
    std::array<std::size_t, 256> skip_{};
    std::size_t rare_ = 0;  // the position of the rarest byte that does not change with case
    bool useRare_ = false;
    std::uint64_t looks_ = 0, scanned_ = 0;  // places the rare byte was found, over how many bytes
};

// Calls f(offset) for the matches that start in [from, to), in order: f returns where the
// next may start (offset + 1 for every match, overlapping ones too; offset + the pattern's
// length for matches without overlap, which also keeps a long pattern over a run of its
// bytes from costing the pattern's length at every byte), or kStop. False when stopped
// (by f or by `stop`).
constexpr std::uint64_t kStop = ~std::uint64_t(0);
template <class F>
bool forEachMatch(const ReceiveHistory& h, Matcher& matcher, std::uint64_t from, std::uint64_t to,
                  const std::atomic<bool>* stop, F&& f) {
    const std::size_t m = matcher.size();
    const std::uint64_t end = std::min<std::uint64_t>(h.size(), to + m - 1);  // the bytes a match may reach
    if (m == 0 || from >= to || end < from + m) return true;
    bool going = true;
    std::uint64_t base = from, next = from;  // where the next match may start
    // The last m-1 bytes before the span: matches that start there end in the span.
    std::vector<std::uint8_t> carry, joined;
    std::uint64_t carryStart = from;
    auto report = [&](std::uint64_t offset) {
        if (offset >= to || (next = f(offset)) == kStop) going = false;
        return going;
    };
    // The index in a buffer that starts at `start` from which to look on.
    auto onFrom = [&next](std::uint64_t start, std::size_t i) {
        return static_cast<std::size_t>(std::max<std::uint64_t>(start + i + 1, next) - start);
    };
    h.forEachSpan(from, end, [&](const std::uint8_t* p, std::size_t n) {
        if (!going) return;
        if (stop && stop->load(std::memory_order_relaxed)) {
            going = false;
            return;
        }
        if (!carry.empty()) {
            joined.assign(carry.begin(), carry.end());
            joined.insert(joined.end(), p, p + std::min(n, m - 1));
            for (std::size_t i = matcher.find(joined.data(), joined.size(), next > carryStart ? next - carryStart : 0);
                 i != Matcher::npos && i < carry.size();
                 i = matcher.find(joined.data(), joined.size(), onFrom(carryStart, i)))
                if (!report(carryStart + i)) return;
        }
        const std::size_t first = next > base ? static_cast<std::size_t>(std::min<std::uint64_t>(next - base, n)) : 0;
        for (std::size_t i = matcher.find(p, n, first); i != Matcher::npos; i = matcher.find(p, n, onFrom(base, i)))
            if (!report(base + i)) return;
        if (n >= m - 1) {
            carry.assign(p + n - (m - 1), p + n);
        } else {  // a short first span
            carry.insert(carry.end(), p, p + n);
            if (carry.size() > m - 1) carry.erase(carry.begin(), carry.end() - static_cast<std::ptrdiff_t>(m - 1));
        }
        base += n;
        carryStart = base - carry.size();
    });
    return going;
}

// What the reader of sequences does, when only its state is wanted.
struct NoActions {
    void print(char32_t) {}
    void execute(char32_t) {}
    void csi(const vt::Sequence&) {}
    void esc(const vt::Sequence&) {}
    void osc(const std::u32string&) {}
};

// The reader's state at an offset is found by reading from this far before it: no sequence
// runs longer, and from the first ESC, final byte or string's end after a wrong start the
// reader agrees with one that read from the history's start.
constexpr std::uint64_t kResync = 4 * vt::Parser::kLongestString + 64;

// forEachMatch with the sequences skipped: f(offset, length) for the matches that start in
// [from, to), returning where the next may start, or kStop.
template <class F>
bool forEachSkippingMatch(const ReceiveHistory& h, const FindPattern& pattern, std::uint64_t from, std::uint64_t to,
                          const std::atomic<bool>* stop, F&& f) {
    const std::size_t m = pattern.bytes.size();
    if (m == 0 || from >= to) return true;
    std::array<std::uint8_t, 256> fold{};
    for (int b = 0; b < 256; ++b)
        fold[b] = static_cast<std::uint8_t>(!pattern.caseSensitive && b >= 'A' && b <= 'Z' ? b + 32 : b);
    std::vector<std::uint8_t> want;
    for (char c : pattern.bytes) want.push_back(fold[static_cast<std::uint8_t>(c)]);
    const SequenceBytes reading(pattern.encoding);
    // Where a look is needed outside a sequence with no match under way: a byte that may
    // begin a sequence, or (from `from` on) one that may begin a match.
    std::array<bool, 256> stops{};
    for (int b = 0; b < 256; ++b) stops[b] = reading.mayBegin(static_cast<std::uint8_t>(b)) || fold[b] == want[0];
    vt::Parser parser;
    NoActions none;
    struct Candidate {
        std::uint64_t start;
        std::size_t matched;
    };
    std::vector<Candidate> live;
    std::uint64_t next = from;  // where the next match may start
    const std::uint64_t end = h.size();
    std::uint64_t o = from > kResync ? from - kResync : 0, spans = 0;
    while (o < end && (o < to || !live.empty())) {
        if (!parser.inSequence() && live.empty()) {
            if (stop && (++spans & 63) == 0 && stop->load(std::memory_order_relaxed)) return false;
            if (o < from) {
                o = reading.nextMayBegin(h, o, from);
                if (o == from) continue;
            } else {
                auto [span, n] = h.spanAt(o);
                n = static_cast<std::size_t>(std::min<std::uint64_t>(n, to - o));
                std::size_t i = 0;
                while (i < n && !stops[span[i]]) ++i;
                o += i;
                if (i == n) continue;
            }
        }
        const auto [c, length] = reading.at(h, o, end);
        const bool before = parser.inSequence();
        parser.feed(c, none);
        if (!before && !parser.inSequence()) {  // text: its bytes go on the matches under way
            for (std::size_t k = 0; k < length; ++k) {
                const std::uint64_t at = o + k;
                const std::uint8_t b = fold[h.at(at)];
                std::size_t kept = 0;
                for (std::size_t i = 0; i < live.size(); ++i) {
                    Candidate cand = live[i];
                    if (want[cand.matched] != b) continue;
                    if (++cand.matched < m) {
                        live[kept++] = cand;
                        continue;
                    }
                    if (cand.start < next) continue;
                    if ((next = f(cand.start, at + 1 - cand.start)) == kStop) return false;
                }
                live.resize(kept);
                std::erase_if(live, [&](const Candidate& cand) { return cand.start < next; });
                if (b == want[0] && at >= next && at < to) {
                    if (m == 1) {
                        if ((next = f(at, 1)) == kStop) return false;
                    } else {
                        live.push_back({at, 1});
                    }
                }
            }
        }
        o += length;
    }
    return true;
}

// The matches of a pattern, the sequences skipped or not: f(offset, length).
template <class F>
bool eachMatch(const ReceiveHistory& h, const FindPattern& pattern, std::uint64_t from, std::uint64_t to,
               const std::atomic<bool>* stop, F&& f) {
    if (pattern.skipSequences) return forEachSkippingMatch(h, pattern, from, to, stop, f);
    Matcher matcher(pattern);
    return forEachMatch(h, matcher, from, to, stop, [&](std::uint64_t offset) { return f(offset, matcher.size()); });
}

bool accepted(const AcceptMatch& accept, std::uint64_t offset) { return !accept || accept(offset); }

}  // namespace

std::optional<std::uint64_t> findForward(const ReceiveHistory& h, const FindPattern& pattern, std::uint64_t from,
                                         const AcceptMatch& accept, const std::atomic<bool>* stop) {
    std::optional<std::uint64_t> found;
    eachMatch(h, pattern, from, h.size(), stop, [&](std::uint64_t offset, std::uint64_t) {
        if (accepted(accept, offset)) found = offset;
        return found ? kStop : offset + 1;
    });
    return found;
}

std::optional<std::uint64_t> findBackward(const ReceiveHistory& h, const FindPattern& pattern, std::uint64_t before,
                                          const AcceptMatch& accept, const std::atomic<bool>* stop) {
    before = std::min(before, h.size());
    // Back a window at a time; in each, the last match found going forwards.
    for (std::uint64_t window = ReceiveHistory::kBlockSize; before > 0;
         window = std::min<std::uint64_t>(window * 2, 16 << 20)) {
        const std::uint64_t from = before > window ? before - window : 0;
        std::optional<std::uint64_t> last;
        if (!eachMatch(h, pattern, from, before, stop, [&](std::uint64_t offset, std::uint64_t) {
                if (accepted(accept, offset)) last = offset;
                return offset + 1;
            }))
            return std::nullopt;  // stopped
        if (last) return last;
        before = from;
    }
    return std::nullopt;
}

std::vector<std::uint64_t> matchesIn(const ReceiveHistory& h, const FindPattern& pattern, std::uint64_t from,
                                     std::uint64_t to, const AcceptMatch& accept) {
    std::vector<std::uint64_t> found;
    eachMatch(h, pattern, from, std::min(to, h.size()), nullptr, [&](std::uint64_t offset, std::uint64_t length) {
        if (!accepted(accept, offset)) return offset + 1;
        found.push_back(offset);
        return offset + length;
    });
    return found;
}

std::uint64_t countMatches(const ReceiveHistory& h, const FindPattern& pattern, std::uint64_t to,
                           const AcceptMatch& accept, const std::atomic<bool>* stop) {
    std::uint64_t count = 0;
    eachMatch(h, pattern, 0, std::min(to, h.size()), stop, [&](std::uint64_t offset, std::uint64_t length) {
        if (!accepted(accept, offset)) return offset + 1;
        ++count;
        return offset + length;
    });
    return count;
}

std::uint64_t matchLength(const ReceiveHistory& h, const FindPattern& pattern, std::uint64_t offset) {
    const std::size_t m = pattern.bytes.size();
    if (!pattern.skipSequences || m == 0) return m;
    std::uint64_t length = m;
    eachMatch(h, pattern, offset, offset + 1, nullptr, [&](std::uint64_t at, std::uint64_t n) {
        if (at == offset) length = n;
        return kStop;
    });
    return length;
}

CountedMatch countAround(const ReceiveHistory& h, const FindPattern& pattern, std::uint64_t near, bool forward,
                         const AcceptMatch& accept, const std::atomic<bool>* stop) {
    CountedMatch first, atOrBefore, atOrAfter;
    bool after = false;
    std::uint64_t count = 0;
    const bool whole =
        eachMatch(h, pattern, 0, h.size(), stop, [&](std::uint64_t offset, std::uint64_t length) -> std::uint64_t {
            if (!accepted(accept, offset)) return offset + 1;
            ++count;
            if (count == 1) first = {0, 1, offset};
            if (offset <= near) atOrBefore = {0, count, offset};
            if (offset >= near && !after) atOrAfter = {0, count, offset}, after = true;
            return offset + length;
        });
    if (!whole || count == 0) return {};
    CountedMatch chosen = forward ? (after ? atOrAfter : atOrBefore) : (atOrBefore.index ? atOrBefore : first);
    chosen.count = count;
    return chosen;
}

}  // namespace history
