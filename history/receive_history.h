// The history of one terminal window: every byte received since the window opened (or
// was last cleared), each kept once, with the time it arrived.
//
// Bytes are kept in blocks of 64 KiB that never move. Times cost little: a time mark
// (offset, milliseconds) is kept where a line begins (the byte after LF, or after a CR
// that no LF follows) and where a chunk begins, but only when the time differs from the
// mark before: from a line start on, the previous mark's time serves, so every line start
// finds its arrival time in the latest mark at or before it. Marks are delta-coded as
// variable-length integers, and their bytes are held to an eighth of the bytes received
// (plus a small allowance): should a stream of very short lines, each at a new
// millisecond, exceed that, a few lines share the time of the mark before them rather
// than the memory growing beyond about 1.15 bytes per byte received. Chunk starts that
// are not line starts take a mark only 10 ms after the previous one and only within half
// that allowance, so the arrival time of any byte is known to within 10 ms on a busy line
// (later where the line is slow and its reads small), of a line start exactly.
//
// What the window sent can be kept beside the bytes received (a local echo): each send is
// a marker at the offset of the next byte received, with the bytes that went out. It is
// never mixed into the bytes received.
//
// A history is used on one thread. snapshot() gives a read-only copy that shares the
// blocks, costs a few pointers per 64 KiB, and can be read on another thread while the
// history goes on growing or is cleared. Any copy shares them so: only one of a history
// and its copies may grow (they would write into the same last block).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "block_memory.h"

namespace history {

using Millis = std::int64_t;  // milliseconds since 1970-01-01 00:00 UTC

class ReceiveHistory {
  public:
    static constexpr std::size_t kBlockSize = 64 * 1024;
    static constexpr std::size_t kMarkBlockSize = 4 * 1024;

    ReceiveHistory() = default;
    ReceiveHistory(const ReceiveHistory&) = default;
    ReceiveHistory& operator=(const ReceiveHistory&) = default;
    ReceiveHistory(ReceiveHistory&&) = default;
    ReceiveHistory& operator=(ReceiveHistory&&) = default;
    ~ReceiveHistory() { dropBlocks(); }

    void append(const std::uint8_t* data, std::size_t size, Millis arrived);
    void append(std::string_view bytes, Millis arrived) {
        append(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), arrived);
    }
    void clear();

    // Moments that are not bytes received: the link was lost, or reconnected, or bytes were
    // sent. Kept beside the bytes, at the offset of the next byte.
    enum class Event : std::uint8_t { LinkLost, Reconnected, Sent, Note };
    struct Marker {
        std::uint64_t offset;
        Millis time;
        Event event;
        std::shared_ptr<const std::string> sent;  // what went out, for Sent; the text (UTF-8) of a Note
    };
    void mark(Event event, Millis time) { markers_.push_back({size_, time, event, nullptr}); }
    void markSent(std::string bytes, Millis time) {
        sentBytes_ += bytes.size();
        markers_.push_back({size_, time, Event::Sent, std::make_shared<const std::string>(std::move(bytes))});
    }
    // A line of the program's own among what arrived (what happened, said in words).
    void note(std::string text, Millis time) {
        markers_.push_back({size_, time, Event::Note, std::make_shared<const std::string>(std::move(text))});
    }
    const std::vector<Marker>& markers() const { return markers_; }

    std::uint64_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::uint8_t at(std::uint64_t offset) const { return blocks_[offset / kBlockSize][offset % kBlockSize]; }
    // The bytes from `offset` (below size()) to the end of its block or of the history.
    std::pair<const std::uint8_t*, std::size_t> spanAt(std::uint64_t offset) const {
        const std::size_t inBlock = offset % kBlockSize;
        return {blocks_[offset / kBlockSize].get() + inBlock,
                static_cast<std::size_t>(std::min<std::uint64_t>(size_ - offset, kBlockSize - inBlock))};
    }
    // Calls f(const std::uint8_t*, std::size_t) for the bytes [from, to), block by block.
    template <class F>
    void forEachSpan(std::uint64_t from, std::uint64_t to, F&& f) const {
        while (from < to) {
            const std::size_t inBlock = from % kBlockSize;
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(to - from, kBlockSize - inBlock));
            f(blocks_[from / kBlockSize].get() + inBlock, n);
            from += n;
        }
    }
    std::string bytes(std::uint64_t from, std::uint64_t to) const;

    // The arrival time of the line that holds the byte at `offset` (exact at a line
    // start), and of the byte itself to within 10 ms.
    Millis timeAt(std::uint64_t offset) const;
    // What the history holds in memory, in bytes (blocks, marks and their index).
    std::size_t memoryUsed() const;

    // A read-only copy for another thread; see above.
    std::shared_ptr<const ReceiveHistory> snapshot() const;

    // Reads the marks in order, for a walk through the history from one offset forwards:
    // far cheaper than timeAt for each line.
    class TimeCursor {
      public:
        TimeCursor(const ReceiveHistory& h, std::uint64_t offset);
        Millis timeAt(std::uint64_t offset);  // offsets must not decrease

      private:
        void readNext();
        const ReceiveHistory& h_;
        std::size_t index_ = 0;  // of the next mark to read
        std::size_t bytePos_ = 0;
        std::uint64_t nextOffset_ = 0;
        Millis nextTime_ = 0;
        Millis time_ = 0;
    };

  private:
    struct IndexEntry {
        std::uint64_t offset;
        Millis time;
        std::size_t bytePos;  // of the mark in the marks' bytes
    };
    static constexpr std::size_t kMarksPerIndexEntry = 64;
    static constexpr std::uint64_t kMarkAllowance = 16 * 1024;
    static constexpr Millis kChunkMarkSpacingMs = 10;

    // Adds a mark unless the marks would then use more than 1/share of the bytes held.
    bool addMark(std::uint64_t offset, Millis time, std::uint64_t share);
    void putMarkByte(std::uint8_t b);
    // Lets go of the blocks (leaving the history to be emptied): on another thread when
    // they are many.
    void dropBlocks();
    std::uint8_t markByte(std::size_t pos) const { return markBlocks_[pos / kMarkBlockSize][pos % kMarkBlockSize]; }
    // Decodes the mark at byte `pos` given the previous mark; returns the next position.
    std::size_t decodeMark(std::size_t pos, std::uint64_t& offset, Millis& time) const;

    BlockSource blockSource_{kBlockSize, 16}, markBlockSource_{kMarkBlockSize, 16};
    std::vector<std::shared_ptr<std::uint8_t[]>> blocks_;
    std::uint64_t size_ = 0;
    std::vector<std::shared_ptr<std::uint8_t[]>> markBlocks_;
    std::size_t markBytes_ = 0;
    std::size_t markCount_ = 0;
    std::vector<IndexEntry> index_;  // every kMarksPerIndexEntry-th mark
    std::uint64_t lastMarkOffset_ = 0;
    Millis lastMarkTime_ = 0;
    std::vector<Marker> markers_;
    std::size_t sentBytes_ = 0;
};

}  // namespace history
