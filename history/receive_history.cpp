/*
 * Stores received bytes in fixed-size blocks and their arrival times as a delta-coded stream of
 * marks, then finds the time that belongs to an offset. append settles the marks first, while
 * size_ is still the chunk's offset, and copies the bytes afterwards. addMark codes each mark
 * against the one before and indexes some with absolute values, so that a TimeCursor can start
 * near an offset and decode forwards.
 */
#include "receive_history.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "byte_scan.h"

namespace history {

namespace {

// Keeps small steps of either sign small, so they take few bytes: 0, -1, 1, -2 become 0, 1, 2, 3.
// A plain cast would make -1 ten bytes long.
std::uint64_t zigzag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
std::int64_t unzigzag(std::uint64_t v) { return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1); }

}  // namespace

void ReceiveHistory::append(const std::uint8_t* data, std::size_t size, Millis arrived) {
    if (size == 0) return;
    // The first byte in this chunk that begins a line, if any.
    auto startsLine = [&](std::size_t i) {
        // For the chunk's first byte this reads the stored history, so it must run before the copy
        // moves size_. A CR ending one chunk and an LF opening the next thus count as one break.
        const int before = i > 0 ? data[i - 1] : (size_ > 0 ? at(size_ - 1) : -1);
        return before == -1 || before == '\n' || (before == '\r' && data[i] != '\n');
    };
    if (markCount_ == 0) {
        addMark(size_, arrived, 8);
    } else if (arrived != lastMarkTime_) {
        // One line start is enough, since the whole chunk has one arrival time. A break on its
        // last byte is left to the next chunk's startsLine(0).
        std::size_t first = size;
        if (startsLine(0)) {
            first = 0;
        } else {
            // A break before the chunk's last byte may begin a line within it.
            for (std::size_t j = 0; j < size - 1; ++j) {
                j += findCrOrLf(data + j, size - 1 - j);
                if (j < size - 1 && startsLine(j + 1)) {
                    first = j + 1;
                    break;
                }
            }
        }
        const bool chunkMark = arrived - lastMarkTime_ >= kChunkMarkSpacingMs || arrived < lastMarkTime_;
        // A chunk's own mark may use half the allowance for marks; line starts all of it.
        if (!(chunkMark && addMark(size_, arrived, 16)) && first < size) addMark(size_ + first, arrived, 8);
    }

    while (size > 0) {
        const std::size_t inBlock = size_ % kBlockSize;
        if (inBlock == 0 && size_ / kBlockSize == blocks_.size()) blocks_.push_back(blockSource_.take());
        const std::size_t n = std::min(size, kBlockSize - inBlock);
        std::memcpy(blocks_[size_ / kBlockSize].get() + inBlock, data, n);
        data += n, size -= n, size_ += n;
    }
}

bool ReceiveHistory::addMark(std::uint64_t offset, Millis time, std::uint64_t share) {
    const std::size_t used = markBytes_ + index_.capacity() * sizeof(IndexEntry);
    // With share 8 the limit is size_ / 8 + 16384 bytes, with 16 it is size_ / 16 + 8192. The
    // first mark is exempt, so the marks begin at offset 0. A refusal changes nothing, and a later
    // chunk is compared with the same last mark.
    if (markCount_ > 0 && used > size_ / share + kMarkAllowance * 8 / share) return false;
    if (markCount_ % kMarksPerIndexEntry == 0) index_.push_back({offset, time, markBytes_});
    std::uint64_t values[2] = {offset - lastMarkOffset_, zigzag(time - lastMarkTime_)};
    for (std::uint64_t v : values) {
        // Seven bits go in each byte, lowest first, with the top bit set while more follow: 300
        // becomes 0xAC 0x02.
        while (v >= 0x80) {
            putMarkByte(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        putMarkByte(static_cast<std::uint8_t>(v));
    }
    ++markCount_;
    lastMarkOffset_ = offset;
    lastMarkTime_ = time;
    return true;
}

void ReceiveHistory::putMarkByte(std::uint8_t b) {
    if (markBytes_ % kMarkBlockSize == 0 && markBytes_ / kMarkBlockSize == markBlocks_.size())
        markBlocks_.push_back(markBlockSource_.take());
    markBlocks_[markBytes_ / kMarkBlockSize][markBytes_ % kMarkBlockSize] = b;
    ++markBytes_;
}

std::size_t ReceiveHistory::decodeMark(std::size_t pos, std::uint64_t& offset, Millis& time) const {
    std::uint64_t values[2] = {0, 0};
    for (std::uint64_t& v : values) {
        for (int shift = 0;; shift += 7) {
            const std::uint8_t b = markByte(pos++);
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
    }
    offset += values[0];
    time += unzigzag(values[1]);
    return pos;
}

void ReceiveHistory::clear() {
    dropBlocks();
    *this = ReceiveHistory();
}

// Leaves size_ and the mark counters as they were, so the object may only be destroyed or assigned
// to afterwards; that step releases a short list of blocks.
void ReceiveHistory::dropBlocks() {
    constexpr std::size_t kDroppedHere = 64;  // blocks (4 MiB), given back at once
    if (blocks_.size() <= kDroppedHere) return;
    blocks_.insert(blocks_.end(), std::make_move_iterator(markBlocks_.begin()),
                   std::make_move_iterator(markBlocks_.end()));
    markBlocks_.clear();
    dropElsewhere(std::move(blocks_));
    blocks_.clear();
}

std::string ReceiveHistory::bytes(std::uint64_t from, std::uint64_t to) const {
    std::string out;
    out.reserve(static_cast<std::size_t>(to - from));
    forEachSpan(from, to,
                [&](const std::uint8_t* p, std::size_t n) { out.append(reinterpret_cast<const char*>(p), n); });
    return out;
}

Millis ReceiveHistory::timeAt(std::uint64_t offset) const {
    TimeCursor cursor(*this, offset);
    return cursor.timeAt(offset);
}

std::size_t ReceiveHistory::memoryUsed() const {
    return blocks_.size() * kBlockSize + markBlocks_.size() * kMarkBlockSize + index_.capacity() * sizeof(IndexEntry) +
           (blocks_.capacity() + markBlocks_.capacity()) * sizeof(blocks_[0]) + markers_.capacity() * sizeof(Marker) +
           sentBytes_;
}

// The copy has its own size_ and mark counts, and append writes beyond them, so the bytes the copy
// reads do not change.
std::shared_ptr<const ReceiveHistory> ReceiveHistory::snapshot() const {
    return std::make_shared<const ReceiveHistory>(*this);
}

ReceiveHistory::TimeCursor::TimeCursor(const ReceiveHistory& h, std::uint64_t offset) : h_(h) {
    if (h.markCount_ == 0) {
        nextOffset_ = UINT64_MAX;
        return;
    }
    // The last indexed mark at or before the offset (the first mark is at offset 0) is
    // the next one to read.
    auto it = std::upper_bound(h.index_.begin(), h.index_.end(), offset,
                               [](std::uint64_t o, const IndexEntry& e) { return o < e.offset; });
    // With entries at offsets 0, 5000 and 9000, offset 7000 finds 9000 and steps back to 5000, so
    // index_ becomes 64.
    if (it != h.index_.begin()) --it;
    index_ = static_cast<std::size_t>(it - h.index_.begin()) * kMarksPerIndexEntry;
    nextOffset_ = it->offset;
    nextTime_ = it->time;
    // The entry already gives this mark's absolute values; its deltas are decoded and dropped just
    // to reach the next mark's bytes.
    std::uint64_t skippedOffset = 0;
    Millis skippedTime = 0;
    bytePos_ = h.decodeMark(it->bytePos, skippedOffset, skippedTime);
}

void ReceiveHistory::TimeCursor::readNext() {
    time_ = nextTime_;
    // Past the last mark no offset is reached any more, so timeAt stops and keeps the last time.
    if (++index_ >= h_.markCount_) {
        nextOffset_ = UINT64_MAX;
        return;
    }
    bytePos_ = h_.decodeMark(bytePos_, nextOffset_, nextTime_);  // deltas from the mark read
}

Millis ReceiveHistory::TimeCursor::timeAt(std::uint64_t offset) {
    while (nextOffset_ <= offset) readNext();
    return time_;
}

}  // namespace history
