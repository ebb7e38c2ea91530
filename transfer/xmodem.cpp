#include "xmodem.h"

#include <algorithm>
#include <cstdio>

namespace transfer {
namespace {

enum : char { kSoh = 1, kStx = 2, kEot = 4, kAck = 6, kBs = 8, kNak = 0x15, kCan = 0x18, kSub = 0x1A };
std::string cancelBytes() { return std::string(8, kCan) + std::string(8, kBs); }

// A block: its start, number, the number's complement, the data padded to `size` with
// `pad`, and its CRC-16 (high byte first) or checksum.
std::string blockOf(std::uint8_t number, std::string_view data, std::size_t size, char pad, bool crc) {
    std::string b;
    b.reserve(size + 5);
    b += size == 1024 ? kStx : kSoh;
    b += static_cast<char>(number);
    b += static_cast<char>(255 - number);
    b.append(data);
    b.append(size - data.size(), pad);
    const auto* body = reinterpret_cast<const std::uint8_t*>(b.data() + 3);
    if (crc) {
        const std::uint16_t c = crc16(body, size);
        b += static_cast<char>(c >> 8);
        b += static_cast<char>(c & 0xFF);
    } else {
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i < size; ++i) sum = static_cast<std::uint8_t>(sum + body[i]);
        b += static_cast<char>(sum);
    }
    return b;
}

}  // namespace

// ---- the sender

Sender::Sender(Protocol protocol, std::vector<FileToSend> files) : protocol_(protocol), files_(std::move(files)) {
    if (!files_.empty()) {
        status_.name = lastComponent(files_[0].name);
        status_.total = files_[0].data.size();
    }
}

void Sender::send(std::string bytes, std::string& out) {
    out += bytes;
    last_ = std::move(bytes);
    since_ = now_;
}

void Sender::fail(Status::Why why, std::string& out) {
    status_.state = Status::Failed;
    status_.why = why;
    out += cancelBytes();
}

void Sender::cancel(std::string& out) {
    if (status_.over()) return;
    status_.state = Status::Cancelled;
    out += cancelBytes();
}

void Sender::sendHeader(std::string& out) {
    // Block 0: the name, NUL, then the size and the time (octal) in decimal digits; an
    // empty block 0 ends the batch.
    std::string info;
    if (status_.file < files_.size()) {
        const FileToSend& f = files_[status_.file];
        char octal[24];
        std::snprintf(octal, sizeof octal, "%llo", static_cast<unsigned long long>(std::max<std::int64_t>(f.mtime, 0)));
        info = lastComponent(f.name) + std::string(1, '\0') + std::to_string(f.data.size()) + " " + octal;
        wait_ = Wait::HeaderAck;
    } else {
        wait_ = Wait::EndAck;
    }
    const std::size_t size = info.size() + 1 > 128 ? 1024 : 128;
    info.resize(std::min(info.size(), size - 1));
    send(blockOf(0, info, size, '\0', true), out);
    tries_ = 0;
    // Every file is whole once the end goes out: a receiver may leave without an answer.
    if (wait_ == Wait::EndAck) status_.state = Status::Done;
}

void Sender::sendBlock(std::string& out) {
    const std::string& data = files_[status_.file].data;
    const std::uint64_t left = data.size() - offset_;
    const bool big = protocol_ != Protocol::Xmodem && crc_ && left > 128;
    const std::size_t size = big ? 1024 : 128;
    blockSize_ = static_cast<std::size_t>(std::min<std::uint64_t>(left, size));
    send(blockOf(number_, std::string_view(data).substr(offset_, blockSize_), size, kSub, crc_), out);
    wait_ = Wait::BlockAck;
    tries_ = 0;
}

void Sender::nextBlock(std::string& out) {
    if (offset_ >= files_[status_.file].data.size()) {
        send(std::string(1, kEot), out);
        wait_ = Wait::EotAck;
        tries_ = 0;
        return;
    }
    sendBlock(out);
}

void Sender::received(std::string_view in, std::int64_t nowMs, std::string& out) {
    now_ = nowMs;
    if (since_ < 0) since_ = nowMs;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        // Done once the end of the batch went out, a NAK still has it again.
        const bool ended = status_.state == Status::Done && wait_ == Wait::EndAck;
        if (status_.over() && !(ended && c == kNak)) return;
        if (c == kCan) {
            if (++cans_ >= 2) {
                status_.state = Status::Cancelled;
                status_.why = Status::CancelledByPeer;
            }
            continue;
        }
        cans_ = 0;
        const bool again = c == kNak && wait_ != Wait::Start && wait_ != Wait::DataStart && wait_ != Wait::NextStart;
        const std::size_t sent = out.size();
        if (again) {  // the receiver asks for what was sent last
            if (++tries_ > kRetries) return fail(Status::TooManyRetries, out);
            ++status_.retries;
            send(last_, out);
        }
        switch (again ? Wait::EndAck : wait_) {  // (EndAck: nothing more for a NAK)
            case Wait::Start:
                if (files_.empty() && c == 'C' && protocol_ == Protocol::Ymodem) {
                    crc_ = true;
                    sendHeader(out);
                } else if (c == 'C' || (c == kNak && protocol_ != Protocol::Ymodem)) {
                    crc_ = c == 'C';
                    if (files_.empty()) {
                        status_.state = Status::Done;
                    } else if (protocol_ == Protocol::Ymodem) {
                        sendHeader(out);
                    } else {
                        nextBlock(out);
                    }
                }
                break;
            case Wait::BlockAck:
                if (c != kAck) break;
                offset_ += blockSize_;
                status_.done = offset_;
                status_.bytes += blockSize_;
                ++number_;
                nextBlock(out);
                break;
            case Wait::EotAck:
                if (c != kAck) break;
                if (protocol_ != Protocol::Ymodem) {
                    status_.state = Status::Done;
                } else {
                    wait_ = Wait::NextStart;
                    since_ = now_;
                }
                break;
            case Wait::HeaderAck:
                if (c == kAck) {
                    wait_ = Wait::DataStart;
                    since_ = now_;
                }
                break;
            case Wait::DataStart:
                if (c != 'C') break;
                offset_ = 0;
                number_ = 1;
                nextBlock(out);
                break;
            case Wait::NextStart:
                if (c != 'C') break;
                if (++status_.file < files_.size()) {
                    status_.name = lastComponent(files_[status_.file].name);
                    status_.done = 0;
                    status_.total = files_[status_.file].data.size();
                }
                sendHeader(out);
                break;
            case Wait::EndAck:
                break;
        }
        // What came with the byte that was answered was said before the answer arrived: a
        // second ACK a bad line repeated must not take the next block as received.
        if (out.size() != sent) {
            const std::string_view rest = in.substr(i + 1);
            if (rest.find(std::string(2, kCan)) != std::string_view::npos) {
                status_.state = Status::Cancelled;
                status_.why = Status::CancelledByPeer;
            }
            return;
        }
    }
}

void Sender::tick(std::int64_t nowMs, std::string& out) {
    now_ = nowMs;
    if (since_ < 0) since_ = nowMs;  // the waits count from the first look
    if (status_.over()) return;
    const bool waitingToStart = wait_ == Wait::Start || wait_ == Wait::DataStart || wait_ == Wait::NextStart;
    if (nowMs - since_ < (wait_ == Wait::Start ? kStartWaitMs : kBlockWaitMs)) return;
    if (waitingToStart || ++tries_ > kRetries)
        return fail(waitingToStart ? Status::NoAnswer : Status::TooManyRetries, out);
    ++status_.retries;
    send(last_, out);  // an answer lost: the block again
}

// ---- the receiver

Receiver::Receiver(Protocol protocol, Sink& sink) : protocol_(protocol), sink_(sink) {
    if (protocol_ == Protocol::Ymodem) {
        wantHeader_ = true;
        expected_ = 0;
    }
}

void Receiver::fail(Status::Why why, std::string& out) {
    if (inFile_) sink_.abandon();
    inFile_ = false;
    status_.state = why == Status::CancelledByPeer ? Status::Cancelled : Status::Failed;
    status_.why = why;
    if (why != Status::CancelledByPeer) out += cancelBytes();
}

void Receiver::cancel(std::string& out) {
    if (status_.over()) return;
    if (inFile_) sink_.abandon();
    inFile_ = false;
    status_.state = Status::Cancelled;
    out += cancelBytes();
}

void Receiver::start(std::int64_t nowMs, std::string& out) {
    now_ = since_ = nowMs;
    asks_ = 1;
    out += crc_ ? 'C' : static_cast<char>(kNak);
}

void Receiver::tick(std::int64_t nowMs, std::string& out) {
    now_ = nowMs;
    if (status_.over()) return;
    if (purging_) {
        if (nowMs - heard_ < kPurgeMs) return;
        purging_ = false;
        since_ = nowMs;
        out += kNak;
        return;
    }
    const bool starting = !inFile_ && (expected_ <= 1) && held_.empty();
    if (starting) {
        if (nowMs - since_ < kStartEveryMs) return;
        // XMODEM's sender may know no CRC: it is asked for checksums after a few tries.
        if (++asks_ > kStartTries && protocol_ != Protocol::Ymodem) crc_ = false;
        if (asks_ > kStartWaitMs / kStartEveryMs) return fail(Status::NoAnswer, out);
        since_ = nowMs;
        out += crc_ ? 'C' : static_cast<char>(kNak);
        return;
    }
    if (nowMs - since_ < kBlockWaitMs) return;
    if (++tries_ > kRetries) return fail(Status::NoAnswer, out);
    ++status_.retries;
    since_ = nowMs;
    out += kNak;
}

void Receiver::purge() {
    purging_ = true;
    heard_ = now_;
    buffer_.clear();
}

void Receiver::received(std::string_view in, std::int64_t nowMs, std::string& out) {
    now_ = nowMs;
    if (!in.empty()) heard_ = nowMs;
    if (purging_) return;  // dropped until the line is quiet
    buffer_.append(in);
    std::size_t at = 0;
    while (at < buffer_.size() && !status_.over()) {
        const char c = buffer_[at];
        if (c == kCan) {
            if (at + 1 >= buffer_.size()) break;  // one CAN: the next says
            if (buffer_[at + 1] == kCan) return fail(Status::CancelledByPeer, out), buffer_.clear();
            ++at;
            continue;
        }
        if (c == kEot) {
            ++at;
            // A sender that ends waits for the answer: an EOT with more after it is noise of a
            // damaged block.
            if (at < buffer_.size()) continue;
            since_ = nowMs;
            endOfFile(out);
            continue;
        }
        if (c == kSoh || c == kStx) {
            const std::size_t length = 3 + (c == kStx ? 1024 : 128) + (crc_ ? 2 : 1);
            if (buffer_.size() - at < length) break;  // the rest to come
            eotSeen_ = false;
            block(std::string_view(buffer_).substr(at, length), out);
            if (purging_) return;  // the buffer went with it
            at += length;
            continue;
        }
        // Not a block: a damaged one (dropped until the line is quiet, then asked again), or
        // a device that has begun to talk instead.
        if (!inFile_ && !wantHeader_ && expected_ <= 1 && held_.empty()) {
            ++at;  // noise before the first block
            continue;
        }
        if (looksLikeText(std::string_view(buffer_).substr(at))) return fail(Status::TextInstead, out);
        if (++tries_ > kRetries) return fail(Status::TooManyRetries, out);
        ++status_.retries;
        purge();
        return;
    }
    buffer_.erase(0, at);
}

void Receiver::block(std::string_view b, std::string& out) {
    since_ = now_;
    const auto number = static_cast<std::uint8_t>(b[1]);
    const bool numbered = static_cast<std::uint8_t>(b[2]) == 255 - number;
    const std::size_t size = b[0] == kStx ? 1024 : 128;
    const std::string_view data = b.substr(3, size);
    bool whole;
    if (crc_) {
        const std::uint16_t c = crc16(reinterpret_cast<const std::uint8_t*>(data.data()), size);
        whole =
            static_cast<std::uint8_t>(b[3 + size]) == (c >> 8) && static_cast<std::uint8_t>(b[4 + size]) == (c & 0xFF);
    } else {
        std::uint8_t sum = 0;
        for (char ch : data) sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(ch));
        whole = static_cast<std::uint8_t>(b[3 + size]) == sum;
    }
    if (!numbered || !whole) {
        if (++tries_ > kRetries) return fail(Status::TooManyRetries, out);
        ++status_.retries;
        purge();  // NAK once the line is quiet
        return;
    }
    tries_ = 0;
    if (number == static_cast<std::uint8_t>(expected_ - 1) && !(wantHeader_ && number == 0xFF)) {
        out += kAck;  // our answer was lost: the block again, taken once
        return;
    }
    if (number != expected_) return fail(Status::OutOfSequence, out);
    if (wantHeader_) return header(data, out);
    if (!inFile_) {  // XMODEM's file begins with its first block
        if (!sink_.begin("", 0)) return fail(Status::NotTaken, out);
        inFile_ = true;
    }
    bool written = true;
    if (protocol_ == Protocol::Ymodem) {
        const std::uint64_t left = size_ > status_.done ? size_ - status_.done : 0;
        const std::size_t take = size_ == 0 ? size : static_cast<std::size_t>(std::min<std::uint64_t>(left, size));
        written = sink_.write(data.data(), take);
        status_.done += take;
        status_.bytes += take;
    } else {
        written = flushHeld(false);
        held_.assign(data);
        status_.done += size;
        status_.bytes += size;
    }
    if (!written) return fail(Status::NotTaken, out);
    ++expected_;
    out += kAck;
}

bool Receiver::flushHeld(bool last) {
    if (held_.empty()) return true;
    std::size_t length = held_.size();
    if (last)  // the padding of the last block
        while (length > 0 && held_[length - 1] == kSub) --length;
    const bool ok = sink_.write(held_.data(), length);
    held_.clear();
    return ok;
}

void Receiver::header(std::string_view data, std::string& out) {
    const std::size_t nul = data.find('\0');
    const std::string name(data.substr(0, nul));
    if (name.empty()) {  // the end of the batch
        out += kAck;
        status_.state = Status::Done;
        return;
    }
    std::uint64_t size = 0;
    if (nul != std::string_view::npos)
        for (std::size_t i = nul + 1; i < data.size() && data[i] >= '0' && data[i] <= '9'; ++i)
            size = size * 10 + static_cast<std::uint64_t>(data[i] - '0');
    if (!sink_.begin(name, size)) return fail(Status::NotTaken, out);
    inFile_ = true;
    wantHeader_ = false;
    size_ = size;
    status_.name = name;
    status_.total = size;
    status_.done = 0;
    expected_ = 1;
    out += kAck;
    out += 'C';
}

void Receiver::endOfFile(std::string& out) {
    // The first EOT is answered NAK and the second ACK (YMODEM's rule, and for XMODEM a
    // byte a bad line made an EOT ends no file).
    if (!eotSeen_ && (inFile_ || protocol_ != Protocol::Ymodem)) {
        eotSeen_ = true;
        out += kNak;
        return;
    }
    eotSeen_ = false;
    if (protocol_ != Protocol::Ymodem) {
        if (!inFile_ && !sink_.begin("", 0)) return fail(Status::NotTaken, out);  // an empty file
        inFile_ = true;
        if (!flushHeld(true) || !sink_.end()) return fail(Status::NotTaken, out);
        inFile_ = false;
        out += kAck;
        status_.state = Status::Done;
        return;
    }
    if (!inFile_) {  // an EOT without a file: answered, nothing more
        out += kAck;
        return;
    }
    if (!sink_.end()) return fail(Status::NotTaken, out);
    inFile_ = false;
    wantHeader_ = true;
    expected_ = 0;
    ++status_.file;
    out += kAck;
    out += 'C';
}

}  // namespace transfer
