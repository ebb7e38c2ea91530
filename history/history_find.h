// Finding bytes in a history: the next match after an offset or the last one before it,
// and how many matches there are. A match across two chunks or two blocks is found like
// any other. No toolkit in here; it reads a history (a snapshot, on another thread) and
// never changes it.
//
// A pattern is bytes (text already in the view's encoding, or bytes spelt in hex), matched
// exactly or with the ASCII letters in either case. `accept` says whether a match may start
// at an offset (a character start in the view's encoding: in Shift_JIS an "A" can be the
// second byte of another character). Matches are counted without overlap, from the start,
// and a find steps from one of them to the next (countAround).
// A search can be stopped from another thread through `stop`; it then returns what it had.
//
// With `skipSequences`, the escape sequences in the history (as vt/parser.h reads them, in
// the pattern's encoding) are skipped: a match is the pattern's bytes among the bytes that
// are no part of a sequence, with any sequences between them, so that a word coloured in
// pieces is found; it starts at its first byte and ends after its last (matchLength).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "history/receive_history.h"
#include "platform/locale_codec.h"

namespace history {

struct FindPattern {
    std::string bytes;
    bool caseSensitive = true;
    bool skipSequences = false;
    platform::TextEncoding encoding = platform::TextEncoding::System;  // of the history's text, when skipping
};

using AcceptMatch = std::function<bool(std::uint64_t offset)>;

// The first match starting at or after `from`.
std::optional<std::uint64_t> findForward(const ReceiveHistory& h, const FindPattern& pattern, std::uint64_t from,
                                         const AcceptMatch& accept = {}, const std::atomic<bool>* stop = nullptr);
// The last match starting before `before`.
std::optional<std::uint64_t> findBackward(const ReceiveHistory& h, const FindPattern& pattern, std::uint64_t before,
                                          const AcceptMatch& accept = {}, const std::atomic<bool>* stop = nullptr);
// The matches that start in [from, to), without overlap (taken from `from` on).
std::vector<std::uint64_t> matchesIn(const ReceiveHistory& h, const FindPattern& pattern, std::uint64_t from,
                                     std::uint64_t to, const AcceptMatch& accept = {});
// The bytes of the match at `offset`: the pattern's, and with skipSequences the sequences
// among them.
std::uint64_t matchLength(const ReceiveHistory& h, const FindPattern& pattern, std::uint64_t offset);
// How many matches start before `to` (counted from the start, without overlap).
std::uint64_t countMatches(const ReceiveHistory& h, const FindPattern& pattern, std::uint64_t to,
                           const AcceptMatch& accept = {}, const std::atomic<bool>* stop = nullptr);
// Among the matches counted from the start without overlap: how many there are, and the
// one a find that found `near` stops at, with its number from 1. Going forwards that is
// the first at or after `near` (else the last), going backwards the last at or before it
// (else the first), so that a find visits exactly the matches counted, each with its own
// number. `count` is 0 when there are none (or the count was stopped).
struct CountedMatch {
    std::uint64_t count = 0, index = 0, offset = 0;
};
CountedMatch countAround(const ReceiveHistory& h, const FindPattern& pattern, std::uint64_t near, bool forward,
                         const AcceptMatch& accept = {}, const std::atomic<bool>* stop = nullptr);

}  // namespace history
