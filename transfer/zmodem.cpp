/*
 * Speaks ZMODEM from both ends as state machines that do no input or output of their own: bytes
 * and the time come in, and what to send is appended to out. Reader takes the line byte by byte
 * and turns it into events; Sender and Receiver answer those events according to wait_. Sender
 * puts headers and offers in out as it answers, while file data comes from more(), which runs in
 * the Streaming state. The two ends agree on a place in the file: the receiver names the offset it
 * wants, the sender goes back to it, and data for another offset is refused. tick() repeats the
 * last step when the peer is silent, up to a limit on tries.
 */
#include "zmodem.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace transfer::zmodem {
namespace {

// kDle is the same byte as CAN, which is why Reader::feed() counts it before anything else looks
// at it.
constexpr unsigned char kPad = '*', kDle = 0x18, kXon = 0x11;
constexpr unsigned char kHex = 'B', kBin = 'A', kBin32 = 'C';
// How a data subpacket ends: E ends the frame with a header to follow, G goes on without an
// answer, Q goes on but wants a ZACK, and W ends the frame and waits for a ZACK.
constexpr char kCrcE = 'h', kCrcG = 'i', kCrcQ = 'j', kCrcW = 'k';
// Escape codes for 0x7F and 0xFF, which the usual XOR with 0x40 does not cover.
constexpr unsigned char kRub0 = 'l', kRub1 = 'm';

// XON and XOFF, with or without the high bit: 0x11, 0x13, 0x91 and 0x93.
bool flowControl(unsigned char c) { return (c & 0x7F) == 0x11 || (c & 0x7F) == 0x13; }
bool frameEnd(unsigned char c) { return c >= 'h' && c <= 'k'; }

int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A line a device printed, not a hex header a bad line cut from its start: text with
// letters that no hex header holds.
bool deviceText(std::string_view junk) {
    if (!looksLikeText(junk)) return false;
    int others = 0;
    for (char c : junk)
        others += hexValue(static_cast<unsigned char>(c)) < 0 && c != 'B' && c != '\r' && c != '\n' && c != '*';
    // Counts bytes a hex header cannot hold, so one or two damaged digits do not make a header
    // look like text. In "login: " seven bytes count; in "**B0100" none does.
    return others >= 4;
}

// What each byte needs on the line: 0 itself, 1 an escape, 2 an escape after '@' (CR).
struct EscapeTable {
    std::array<std::uint8_t, 256> need{};
    explicit EscapeTable(bool controls) {
        for (int i = 0; i < 256; ++i) {
            std::uint8_t n = 0;
            // Picks 0x00-0x1F and 0x80-0x9F. XOR with 0x40 moves these to 0x40-0x5F and 0xC0-0xDF,
            // the range the reader's unescape takes back, so an entry outside this test could not
            // be undone there.
            if ((i & 0x60) == 0) {
                switch (i) {
                    case 0x18:
                    case 0x10:
                    case 0x90:
                    case 0x11:
                    case 0x91:
                    case 0x13:
                    case 0x93:
                        n = 1;
                        break;
                    case 0x0D:
                    case 0x8D:
                        n = controls ? 1 : 2;
                        break;
                    default:
                        n = controls ? 1 : 0;
                }
            }
            need[static_cast<std::size_t>(i)] = n;
        }
    }
};

// Writes the type and four bytes with their CRC-16, high byte first, as 14 hex digits. Nothing
// here needs escaping, so these headers do not depend on what the peer said it can take.
void hexHeader(const Header& h, std::string& out) {
    static const char digits[] = "0123456789abcdef";
    const std::uint8_t bytes[5] = {h.type, h.b[0], h.b[1], h.b[2], h.b[3]};
    const std::uint16_t crc = crc16(bytes, 5);
    const std::uint8_t all[7] = {bytes[0],
                                 bytes[1],
                                 bytes[2],
                                 bytes[3],
                                 bytes[4],
                                 static_cast<std::uint8_t>(crc >> 8),
                                 static_cast<std::uint8_t>(crc & 0xFF)};
    // The literal is split because "\x18B" would be read as a single hex escape.
    out +=
        "**\x18"
        "B";
    for (std::uint8_t b : all) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    // The line feed goes out with its high bit set; the reader masks that bit when it skips the
    // tail.
    out += "\r\x8a";
    if (h.type != ZFIN && h.type != ZACK) out += static_cast<char>(kXon);
}

}  // namespace

// The offset travels low byte first: the bytes 00 04 00 00 give 1024. Header::at() is the inverse.
std::uint32_t Header::position() const {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

Header Header::at(std::uint8_t type, std::uint32_t position) {
    Header h;
    h.type = type;
    for (int i = 0; i < 4; ++i) h.b[i] = static_cast<std::uint8_t>(position >> (8 * i));
    return h;
}

// Ten CANs are twice the run that Reader::feed() needs to report Cancelled, so a few lost ones do
// no harm.
std::string cancelBytes() { return std::string(10, '\x18') + std::string(10, '\b'); }

// Gives npos when the mark is not there. It must lie whole within bytes: one split between two
// reads is found only if the caller joins them.
std::size_t findSenderStart(std::string_view bytes) { return bytes.find(kSenderStart); }

// ---- the reader

Reader::Event Reader::feed(unsigned char c) {
    // Five CANs in a row cancel, in whatever state the reader is. The first four still go on to
    // byte(), as one may be the ZDLE of a frame; any other byte starts the count again.
    if (c == kDle) {
        if (++cans_ >= 5) {
            cans_ = 0;
            hunt();
            return Cancelled;
        }
    } else {
        cans_ = 0;
    }
    return byte(c);
}

Reader::Event Reader::byte(unsigned char c) {
    // A hex header ends with CR and LF, which no data subpacket that follows it holds.
    if (hexTail_ != 0) {
        // hexTail_ is 2 while CR is awaited and 1 while LF is. 0x8A masked is 0x0A, so it counts
        // as LF. A byte that does not fit ends the tail and is read as usual below, so a missing
        // CR or LF loses nothing.
        const unsigned char expected = hexTail_ == 2 ? '\r' : '\n';
        hexTail_ = (c & 0x7F) == expected && hexTail_ == 2 ? 1 : 0;
        if ((c & 0x7F) == expected) return None;
    }
    // A byte after ZDLE: what it stands for, or -1 (a frame's end: -2 - the end).
    const auto unescape = [&](unsigned char e) -> int {
        // The offset keeps frame ends apart from both data values and the error -1: 'h' (104)
        // becomes -106, and -2 - (-106) gives 104 back when end_ is set.
        if (frameEnd(e)) return -2 - e;
        if (e == kRub0) return 0x7F;
        if (e == kRub1) return 0xFF;
        if ((e & 0x60) == 0x40) return e ^ 0x40;
        return -1;
    };
    switch (state_) {
        case State::Hunt:
            if (c == kPad) {
                state_ = State::Pad;
            } else if (c == kDle) {
                // A ZDLE shows that frames may still be coming, so the run of text that the
                // callers examine starts afresh.
                junk_.clear();
            } else if (!flowControl(c)) {
                // Keeps the newest part when noise goes on: at 4096 bytes the oldest 2048 are
                // dropped.
                if (junk_.size() >= 4096) junk_.erase(0, 2048);
                junk_ += static_cast<char>(c);
            }
            return None;
        case State::Pad:
            if (c == kPad) return None;
            if (c == kDle) {
                state_ = State::Kind;
                return None;
            }
            // The pads led to nothing, so this byte is looked at again as one outside a frame. The
            // second call runs in Hunt, so it goes no deeper.
            state_ = State::Hunt;
            return byte(c);
        case State::Kind:
            body_.clear();
            escaped_ = false;
            if (c == kHex) {
                // 14 digits are 7 bytes: the type, four more and a CRC-16. The binary forms need
                // the same 7 bytes, or 9 with a CRC-32, counted after unescaping.
                state_ = State::Hex, need_ = 14;
            } else if (c == kBin || c == kBin32) {
                // crc32_ outlives the header: it also sets the length and kind of the CRC on the
                // data subpackets after it.
                state_ = State::Binary, crc32_ = c == kBin32, need_ = crc32_ ? 9 : 7;
            } else if (c != kDle) {
                state_ = State::Hunt;
            }
            return None;
        case State::Hex:
            if (flowControl(c)) return None;
            if (hexValue(c) < 0) {
                hunt();
                return BadHeader;
            }
            body_ += static_cast<char>(c);
            if (body_.size() < need_) return None;
            {
                std::uint8_t bytes[7];
                for (int i = 0; i < 7; ++i)
                    bytes[i] = static_cast<std::uint8_t>(hexValue(static_cast<unsigned char>(body_[2 * i])) << 4 |
                                                         hexValue(static_cast<unsigned char>(body_[2 * i + 1])));
                const Event e = headerDone(bytes, 7, false);
                // Set whether the header was good or not, as the CR and LF follow in both cases.
                hexTail_ = 2;
                return e;
            }
        case State::Binary:
        case State::Data:
        case State::DataCrc: {
            // After a G or Q end the old data stays until the next byte arrives, so the caller can
            // read data() on GotData. It must do so before it feeds another byte.
            if (takeNext_) {
                data_.clear();
                takeNext_ = false;
            }
            int value = c;
            if (escaped_) {
                if (c == kDle) return None;  // (a CAN more: counted above)
                escaped_ = false;
                value = unescape(c);
                // Besides an escape that stands for nothing, this refuses a frame end inside a
                // header or a CRC, where a subpacket cannot end.
                if (value == -1 || (value < -1 && state_ != State::Data)) {
                    const bool inHeader = state_ == State::Binary;
                    hunt();
                    return inHeader ? BadHeader : BadData;
                }
            } else if (c == kDle) {
                escaped_ = true;
                // A sender escapes these bytes when they are data, so a bare one was put in by
                // flow control on the way and is not part of the frame.
                return None;
            } else if (flowControl(c)) {
                return None;
            }
            if (state_ == State::Data) {
                if (value < -1) {
                    // From here body_ collects the CRC, still unescaped byte by byte, while data_
                    // is left whole for the check.
                    end_ = static_cast<char>(-2 - value);
                    state_ = State::DataCrc;
                    body_.clear();
                    need_ = crc32_ ? 4 : 2;
                    return None;
                }
                // A lost frame end would otherwise let data_ grow without limit.
                // Receiver::received() still looks at data_ after this, to tell text from damage.
                if (data_.size() >= kMaxSubpacket) {
                    hunt();
                    return BadData;
                }
                data_ += static_cast<char>(value);
                return None;
            }
            body_ += static_cast<char>(value);
            if (body_.size() < need_) return None;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(body_.data());
            if (state_ == State::Binary) return headerDone(bytes, need_, crc32_);
            // The subpacket's CRC covers its data and its end.
            const auto* data = reinterpret_cast<const std::uint8_t*>(data_.data());
            const auto end = static_cast<std::uint8_t>(end_);
            bool whole;
            if (crc32_) {
                // The first CRC is carried on over the end byte, so a damaged end is caught as
                // well. The ZDLE before it does not count. CRC-32 arrives low byte first, CRC-16
                // high byte first.
                const std::uint32_t crc = crc32(&end, 1, crc32(data, data_.size()));
                whole =
                    crc == (static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                            static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
            } else {
                const std::uint16_t crc = crc16(&end, 1, crc16(data, data_.size()));
                whole = crc == (bytes[0] << 8 | bytes[1]);
            }
            if (!whole) {
                hunt();
                return BadData;
            }
            // G and Q leave the frame open, so the next byte starts another subpacket. After E or
            // W a new header must come, and the reader hunts for it.
            if (end_ == kCrcG || end_ == kCrcQ) {
                state_ = State::Data;
                takeNext_ = true;
            } else {
                state_ = State::Hunt;
                junk_.clear();
            }
            return GotData;
        }
    }
    return None;
}

// Checks the five header bytes against the CRC behind them. header_ changes only when they agree,
// so after BadHeader it still holds the previous one.
Reader::Event Reader::headerDone(const std::uint8_t* bytes, std::size_t size, bool crc32Header) {
    bool whole;
    if (crc32Header) {
        whole = crc32(bytes, 5) ==
                (static_cast<std::uint32_t>(bytes[5]) | static_cast<std::uint32_t>(bytes[6]) << 8 |
                 static_cast<std::uint32_t>(bytes[7]) << 16 | static_cast<std::uint32_t>(bytes[8]) << 24);
    } else {
        whole = crc16(bytes, 5) == (bytes[5] << 8 | bytes[6]);
    }
    (void)size;
    // The reader goes back to hunting for a good header too: a caller that expects data after it
    // must call expectData() before feeding the next byte.
    hunt();
    if (!whole) return BadHeader;
    header_.type = bytes[0];
    std::copy(bytes + 1, bytes + 5, header_.b);
    header_.crc32 = crc32Header;
    return GotHeader;
}

// ---- the sender

Sender::Sender(std::vector<FileToSend> files, SendOptions options) : files_(std::move(files)), options_(options) {
    if (!files_.empty()) {
        status_.name = lastComponent(files_[0].name);
        status_.total = files_[0].data.size();
    }
}

// lastSent_ carries the previous unescaped byte from one call to the next, so an '@' ending one
// piece still protects a CR starting the next. "@\r" goes out as '@', 0x18, 'M' (0x0D ^ 0x40 =
// 0x4D); a CR after another byte goes out as it is, unless controls are escaped.
void Sender::escapeInto(std::string_view bytes, std::string& out) const {
    static const EscapeTable plain(false), controls(true);
    const auto& need = (escapeControls_ ? controls : plain).need;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        const std::uint8_t n = need[c];
        if (n == 1 || (n == 2 && (lastSent_ & 0x7F) == '@')) {
            out += static_cast<char>(kDle);
            out += static_cast<char>(c ^ 0x40);
        } else {
            out += ch;
        }
        lastSent_ = ch;
    }
}

// The CRC is taken over the plain bytes and then escaped along with them; the receiver unescapes
// before it checks. crc32_ comes from the receiver's ZRINIT.
void Sender::binaryHeader(const Header& h, std::string& out) const {
    out += static_cast<char>(kPad);
    out += static_cast<char>(kDle);
    out += static_cast<char>(crc32_ ? kBin32 : kBin);
    std::uint8_t bytes[9] = {h.type, h.b[0], h.b[1], h.b[2], h.b[3]};
    std::size_t size = 5;
    if (crc32_) {
        const std::uint32_t crc = crc32(bytes, 5);
        for (int i = 0; i < 4; ++i) bytes[size++] = static_cast<std::uint8_t>(crc >> (8 * i));
    } else {
        const std::uint16_t crc = crc16(bytes, 5);
        bytes[size++] = static_cast<std::uint8_t>(crc >> 8);
        bytes[size++] = static_cast<std::uint8_t>(crc & 0xFF);
    }
    escapeInto(std::string_view(reinterpret_cast<const char*>(bytes), size), out);
}

// The end byte goes out bare after its ZDLE, since escaping it would hide the end of the data. It
// is still counted in the CRC, as the reader counts it.
void Sender::subpacket(std::string_view data, char end, std::string& out) const {
    escapeInto(data, out);
    out += static_cast<char>(kDle);
    out += end;
    const auto* d = reinterpret_cast<const std::uint8_t*>(data.data());
    const auto e = static_cast<std::uint8_t>(end);
    char crc[4];
    std::size_t size;
    if (crc32_) {
        const std::uint32_t c = crc32(&e, 1, crc32(d, data.size()));
        for (int i = 0; i < 4; ++i) crc[i] = static_cast<char>(c >> (8 * i));
        size = 4;
    } else {
        const std::uint16_t c = crc16(&e, 1, crc16(d, data.size()));
        crc[0] = static_cast<char>(c >> 8);
        crc[1] = static_cast<char>(c & 0xFF);
        size = 2;
    }
    escapeInto(std::string_view(crc, size), out);
    if (end == kCrcW) out += static_cast<char>(kXon);
}

void Sender::start(std::int64_t nowMs, std::string& out) {
    now_ = since_ = nowMs;
    // At a shell prompt this line starts the receiving program; the ZRQINIT after it asks a
    // receiver that is already running to speak.
    out += "rz\r";
    hexHeader(Header::at(ZRQINIT, 0), out);
}

void Sender::fail(Status::Why why, std::string& out) {
    status_.state = why == Status::CancelledByPeer ? Status::Cancelled : Status::Failed;
    status_.why = why;
    wait_ = Wait::Over;
    // A peer that cancelled has already stopped, so no CANs go back to it.
    if (why != Status::CancelledByPeer) out += cancelBytes();
}

void Sender::cancel(std::string& out) {
    if (status_.over()) return;
    status_.state = Status::Cancelled;
    wait_ = Wait::Over;
    out += cancelBytes();
}

// Offers the file at status_.file, or ends the session with ZFIN when none is left, which with an
// empty list happens at once. again() calls it too, so it must be able to run twice for the same
// file.
void Sender::offerFile(std::string& out) {
    since_ = now_;
    if (status_.file >= files_.size()) {
        hexHeader(Header::at(ZFIN, 0), out);
        wait_ = Wait::Fin;
        return;
    }
    const FileToSend& f = files_[status_.file];
    status_.name = lastComponent(f.name);
    status_.total = f.data.size();
    status_.done = 0;
    faultAt_ = 0;
    Header h;
    h.type = ZFILE;
    h.b[3] = options_.resume ? ZCRESUM : ZCBIN;
    binaryHeader(h, out);
    // The name, NUL, then its size, time and mode, the files left and their bytes.
    std::uint64_t left = 0;
    // The file being offered is counted in both the number of files left and their bytes.
    for (std::size_t i = status_.file; i < files_.size(); ++i) left += files_[i].data.size();
    char info[96];
    // The size is decimal and the time octal. A single file of 1000 bytes with time 0 gives "1000
    // 0 100644 0 1 1000". The longest possible text is 83 characters, so info holds it.
    std::snprintf(info, sizeof info, "%llu %llo 100644 0 %u %llu", static_cast<unsigned long long>(f.data.size()),
                  static_cast<unsigned long long>(std::max<std::int64_t>(f.mtime, 0)),
                  static_cast<unsigned>(files_.size() - status_.file), static_cast<unsigned long long>(left));
    std::string block = status_.name;
    block += '\0';
    block += info;
    block += '\0';
    subpacket(block, kCrcW, out);
    wait_ = Wait::FilePos;
}

void Sender::sendEof(std::string& out) {
    binaryHeader(Header::at(ZEOF, static_cast<std::uint32_t>(files_[status_.file].data.size())), out);
    wait_ = Wait::EofAck;
    since_ = now_;
}

// The receiver asking for a position has what comes before it, so acked_ and offset_ both start
// there. At the end of the file, or with an empty one, ZEOF goes out with no ZDATA. Otherwise just
// the header is sent, and more() supplies the data.
void Sender::sendFrom(std::uint32_t position, std::string& out) {
    const std::string& data = files_[status_.file].data;
    offset_ = acked_ = std::min<std::uint64_t>(position, data.size());
    status_.done = offset_;
    if (offset_ >= data.size()) return sendEof(out);
    binaryHeader(Header::at(ZDATA, static_cast<std::uint32_t>(offset_)), out);
    wait_ = Wait::Streaming;
    since_ = now_;
}

// room is checked before a subpacket, not within it, so the output can pass it by up to one
// escaped subpacket.
void Sender::more(std::size_t room, std::string& out) {
    const std::size_t begin = out.size();
    while (wait_ == Wait::Streaming && out.size() - begin < room) {
        const std::string& data = files_[status_.file].data;
        const std::uint64_t left = data.size() - offset_;
        std::uint64_t n = std::min<std::uint64_t>(kSubpacket, left);
        // What the receiver can still take: with a buffer of 4096, offset_ at 3584 and acked_ at
        // 0, that is 512. A buffer of 0 sets no limit. The inner min keeps the unsigned
        // subtraction from wrapping if a later ZRINIT named a smaller buffer.
        const std::uint64_t window = buffer_ ? buffer_ - std::min<std::uint64_t>(buffer_, offset_ - acked_) : n;
        n = std::min(n, window);
        if (n == 0) {  // the receiver's buffer is full
            wait_ = Wait::WindowAck;
            break;
        }
        // The file's last bytes end with E, even when they also fill the window; otherwise a full
        // window ends with W to ask for a ZACK. Without the test of buffer_, unlimited sending
        // would stop for an answer after each subpacket, as window equals n there.
        const char end = n == left ? kCrcE : n == window && buffer_ ? kCrcW : kCrcG;
        subpacket(std::string_view(data).substr(offset_, n), end, out);
        offset_ += n;
        status_.done = offset_;
        // bytes counts data sent again after a fault too, while done follows the place in the file
        // and can go back.
        status_.bytes += n;
        if (end == kCrcE) {
            sendEof(out);
        } else if (end == kCrcW) {
            wait_ = Wait::WindowAck;
            since_ = now_;
        }
    }
}

// Repeats the step whose answer is missing, and restarts the time-out. Data goes again from
// acked_, the last place the receiver confirmed or asked for.
void Sender::again(std::string& out) {
    since_ = now_;
    switch (wait_) {
        case Wait::Init:
            hexHeader(Header::at(ZRQINIT, 0), out);
            break;
        case Wait::FilePos:
            offerFile(out);
            break;
        case Wait::WindowAck:
        case Wait::Streaming:
            sendFrom(static_cast<std::uint32_t>(acked_), out);
            break;
        case Wait::EofAck:
            sendEof(out);
            break;
        case Wait::Fin:
            hexHeader(Header::at(ZFIN, 0), out);
            break;
        case Wait::Over:
            break;
    }
}

void Sender::onHeader(const Header& h, std::string& out) {
    const bool inFile =
        wait_ == Wait::FilePos || wait_ == Wait::Streaming || wait_ == Wait::WindowAck || wait_ == Wait::EofAck;
    switch (h.type) {
        // The options are taken from whichever ZRINIT came last. What else it means depends on
        // wait_: start with the first file, or the last ZEOF was accepted. While an offer is open,
        // since_ is set back so that tick() offers again about 2000 ms later.
        case ZRINIT:
            crc32_ = (h.b[3] & CANFC32) != 0;
            escapeControls_ = (h.b[3] & ESCCTL) != 0;
            buffer_ = static_cast<std::uint32_t>(h.b[0] | h.b[1] << 8);
            if (wait_ == Wait::Init) {
                tries_ = 0;
                offerFile(out);
            } else if (wait_ == Wait::EofAck) {  // the file is whole
                ++status_.file;
                tries_ = 0;
                offerFile(out);
            } else if (wait_ == Wait::FilePos) {
                // Said before our offer arrived, or after a file it skipped: the offer again,
                // unless an answer to it follows soon.
                since_ = now_ - kWaitMs + 2000;
            }
            break;
        case ZRPOS:
            if (!inFile) break;
            if (wait_ == Wait::FilePos) {
                tries_ = 0;
            } else {  // a fault: counted in a row while the place does not move on
                ++status_.retries;
                // Asks for 8192 three times bring tries_ to 3; one for 9216 then starts again at
                // 1. A bad line may thus cause many faults in a long file, as long as it moves on.
                if (h.position() > faultAt_) tries_ = 0;
                faultAt_ = h.position();
                if (++tries_ > kRetries) return fail(Status::TooManyRetries, out);
            }
            sendFrom(h.position(), out);
            break;
        case ZACK:
            if (wait_ != Wait::Streaming && wait_ != Wait::WindowAck) break;
            // A late or odd ZACK can move acked_ neither back nor past what was sent, which keeps
            // offset_ - acked_ from wrapping in more().
            acked_ = std::max<std::uint64_t>(acked_, std::min<std::uint64_t>(h.position(), offset_));
            // After a full window sending waits until everything sent is confirmed, not just a
            // part of it.
            if (wait_ == Wait::WindowAck && acked_ == offset_) wait_ = Wait::Streaming;
            since_ = now_;
            break;
        case ZSKIP:
            if (!inFile) break;
            ++status_.skipped;
            // file is the index of the current file, so skipped ones are counted in it as well.
            ++status_.file;
            tries_ = 0;
            offerFile(out);
            break;
        // The answer carries the CRC in the header's position field. wait_ stays FilePos, as the
        // receiver still has to say ZRPOS or ZSKIP.
        case ZCRC: {  // the CRC of the file's first bytes (0: all of it), for a resume
            if (wait_ != Wait::FilePos) break;
            const std::string& data = files_[status_.file].data;
            const std::size_t n = h.position() == 0 ? data.size() : std::min<std::size_t>(h.position(), data.size());
            hexHeader(Header::at(ZCRC, crc32(reinterpret_cast<const std::uint8_t*>(data.data()), n)), out);
            break;
        }
        case ZNAK:
            ++status_.retries;
            if (++tries_ > kRetries) return fail(Status::TooManyRetries, out);
            again(out);
            break;
        case ZFIN:
            if (wait_ != Wait::Fin) break;
            out += "OO";
            status_.state = Status::Done;
            wait_ = Wait::Over;
            break;
        // The challenge is met by sending its own four bytes back under ZACK.
        case ZCHALLENGE: {
            Header answer = h;
            answer.type = ZACK;
            hexHeader(answer, out);
            break;
        }
        case ZFERR:
        case ZABORT:
            return fail(Status::NotTaken, out);
        case ZCAN:
            return fail(Status::CancelledByPeer, out);
        default:
            break;
    }
}

void Sender::received(std::string_view in, std::int64_t nowMs, std::string& out) {
    now_ = nowMs;
    for (char ch : in) {
        // Checked before each byte, as the one before may have ended the transfer; what follows
        // then belongs to whoever uses the line next.
        if (status_.over()) return;
        switch (reader_.feed(static_cast<unsigned char>(ch))) {
            case Reader::GotHeader:
                onHeader(reader_.header(), out);
                break;
            case Reader::Cancelled:
                return fail(Status::CancelledByPeer, out);
            default:
                break;
        }
        // A receiver says headers only: a line of text is a device that has left.
        const std::string& junk = reader_.junk();
        // The text is scanned again after each byte, so the upper bound also limits that work.
        if (junk.size() >= 16 && junk.size() <= 256 && deviceText(junk)) return fail(Status::TextInstead, out);
    }
}

void Sender::tick(std::int64_t nowMs, std::string& out) {
    now_ = nowMs;
    // Streaming has no time-out: more() is sending then, and the receiver need not say anything.
    if (status_.over() || wait_ == Wait::Streaming) return;
    if (nowMs - since_ < (wait_ == Wait::Init ? kWaitMs / 2 : kWaitMs)) return;
    // The wait before the start is split into shorter tries that add up to about kStartWaitMs.
    const int most = wait_ == Wait::Init ? kStartWaitMs / (kWaitMs / 2) : kRetries;
    if (++tries_ > most) {
        if (wait_ == Wait::Fin) {  // every file is whole: the receiver left without a word
            status_.state = Status::Done;
            wait_ = Wait::Over;
            return;
        }
        return fail(Status::NoAnswer, out);
    }
    if (wait_ != Wait::Init) ++status_.retries;
    again(out);
}

// ---- the receiver

Receiver::Receiver(Sink& sink, std::uint16_t bufferSize) : sink_(sink), bufferSize_(bufferSize) {}

// The header is kept in last_, so that a time-out or a damaged offer can repeat the same answer.
void Receiver::hex(std::uint8_t type, std::uint32_t position, std::string& out) {
    last_.clear();
    hexHeader(Header::at(type, position), last_);
    out += last_;
    since_ = now_;
}

// Sends ZRINIT, both to open the session and after each ZEOF that is accepted, where it tells the
// sender to go on. The buffer size goes low byte first: 1024 gives 0 and 4.
void Receiver::start(std::int64_t nowMs, std::string& out) {
    now_ = began_ = nowMs;
    Header h;
    h.type = ZRINIT;
    h.b[0] = static_cast<std::uint8_t>(bufferSize_ & 0xFF);
    h.b[1] = static_cast<std::uint8_t>(bufferSize_ >> 8);
    h.b[3] = CANFDX | CANOVIO | CANFC32;
    last_.clear();
    hexHeader(h, last_);
    out += last_;
    since_ = nowMs;
    wait_ = Wait::Init;
}

// abandon() is called just when a file is open, and inFile_ is cleared with it, so a file is not
// abandoned twice.
void Receiver::fail(Status::Why why, std::string& out) {
    if (inFile_) sink_.abandon();
    inFile_ = false;
    status_.state = why == Status::CancelledByPeer ? Status::Cancelled : Status::Failed;
    status_.why = why;
    wait_ = Wait::Over;
    if (why != Status::CancelledByPeer) out += cancelBytes();
}

void Receiver::cancel(std::string& out) {
    if (status_.over()) return;
    if (inFile_) sink_.abandon();
    inFile_ = false;
    status_.state = Status::Cancelled;
    wait_ = Wait::Over;
    out += cancelBytes();
}

void Receiver::askFrom(std::string& out) {
    // What is left of the damaged frame must go first, or its bytes would be read as the start of
    // the data asked for here.
    reader_.hunt();
    hex(ZRPOS, static_cast<std::uint32_t>(offset_), out);
    wait_ = Wait::Pos;
}

// tries_ goes back to 0 with each subpacket written, so the limit is on faults with no progress
// between them.
void Receiver::fault(std::string& out) {
    ++status_.retries;
    if (++tries_ > kRetries) return fail(Status::TooManyRetries, out);
    askFrom(out);
}

void Receiver::offer(const std::string& info, std::string& out) {
    if (inFile_) return askFrom(out);  // our answer was lost: the offer again
    const std::size_t nul = info.find('\0');
    const std::string name = info.substr(0, nul);
    // The digits after the NUL are read up to the first other character: "1000 0 100644" gives
    // 1000. With none the size stays 0, which ZEOF treats as unknown.
    std::uint64_t size = 0;
    if (nul != std::string::npos)
        for (std::size_t i = nul + 1; i < info.size() && info[i] >= '0' && info[i] <= '9'; ++i)
            size = size * 10 + static_cast<std::uint64_t>(info[i] - '0');
    // The sink answers with the offset to start from, above 0 for a resume, or a negative number
    // to refuse. A file without a name is skipped without asking it.
    const std::int64_t from = name.empty() ? -1 : sink_.beginAt(name, size, resume_);
    if (from < 0) {
        ++status_.skipped;
        hex(ZSKIP, 0, out);
        wait_ = Wait::Init;
        return;
    }
    inFile_ = true;
    offset_ = static_cast<std::uint64_t>(from);
    status_.name = name;
    status_.total = size;
    status_.done = offset_;
    tries_ = 0;
    askFrom(out);
}

void Receiver::onHeader(const Header& h, std::string& out) {
    since_ = now_;
    switch (h.type) {
        // The sender has not heard us yet, so the last answer is repeated. Amid a file a ZRQINIT
        // is ignored.
        case ZRQINIT:
            if (wait_ == Wait::Init && !inFile_) out += last_;
            break;
        case ZSINIT:
            reader_.expectData();
            wait_ = Wait::Info;
            break;
        case ZFILE:
            resume_ = h.b[3] == ZCRESUM;
            reader_.expectData();
            wait_ = Wait::FileInfo;
            break;
        case ZDATA:
            if (!inFile_) break;
            // Data for another offset would be written in the wrong place, so it is refused, and
            // the sender is asked again for offset_.
            if (h.position() != offset_) return fault(out);
            reader_.expectData();
            wait_ = Wait::Data;
            break;
        case ZEOF:
            // A ZEOF at another place went out before our ZRPOS did: the time-out says again.
            if (!inFile_ || h.position() != offset_) break;
            // Cleared before the sink is told, so that fail() below does not call abandon() after
            // end() has refused the file.
            inFile_ = false;
            // A file offered with 1000 bytes that ends at 900 is dropped and counted as skipped,
            // and the batch goes on. A size of 0 is not compared.
            if (status_.total != 0 && offset_ != status_.total) {
                sink_.abandon();  // not the length it was offered with
                ++status_.skipped;
            } else if (!sink_.end()) {
                return fail(Status::NotTaken, out);
            }
            ++status_.file;
            tries_ = 0;
            start(now_, out);
            break;
        case ZFIN:
            // A sender that finishes with a file still open has given up on it, so this counts as
            // its cancelling.
            if (inFile_) return fail(Status::CancelledByPeer, out);
            hex(ZFIN, 0, out);
            status_.state = Status::Done;
            wait_ = Wait::Over;
            break;
        default:  // ZCOMMAND among them: nothing a peer says is run here
            break;
    }
}

// What a good subpacket means depends on the header before it, which onHeader() noted in wait_.
void Receiver::onData(std::string& out) {
    since_ = now_;
    switch (wait_) {
        case Wait::Info:
            hex(ZACK, 0, out);
            wait_ = Wait::Init;
            break;
        case Wait::FileInfo:
            offer(reader_.data(), out);
            break;
        case Wait::Data: {
            const std::string& data = reader_.data();
            if (!sink_.write(data.data(), data.size())) return fail(Status::NotTaken, out);
            // The offset moves on only after the sink took the data, so the place given in ZACK
            // and ZRPOS covers just what was written. At 1024, a subpacket of 512 ending with W is
            // answered with ZACK 1536.
            offset_ += data.size();
            status_.done = offset_;
            status_.bytes += data.size();
            tries_ = 0;
            const char end = reader_.end();
            if (end == kCrcW || end == kCrcQ) hex(ZACK, static_cast<std::uint32_t>(offset_), out);
            // After W or E a new header must come. G and Q stay in Data, as the reader does.
            if (end == kCrcW || end == kCrcE) wait_ = Wait::Pos;
            break;
        }
        default:
            break;
    }
}

void Receiver::received(std::string_view in, std::int64_t nowMs, std::string& out) {
    now_ = nowMs;
    for (char ch : in) {
        if (status_.over()) return;
        switch (reader_.feed(static_cast<unsigned char>(ch))) {
            case Reader::GotHeader:
                begun_ = true;
                onHeader(reader_.header(), out);
                break;
            case Reader::GotData:
                onData(out);
                break;
            case Reader::BadHeader:
                // Outside a file there is no offset to ask for, so a damaged header is left to the
                // time-out.
                if (inFile_) fault(out);
                break;
            case Reader::BadData:
                if (wait_ == Wait::Data) {
                    // More than a subpacket holds, and text: a device that has left.
                    const std::string& data = reader_.data();
                    // Looks at the last 256 bytes, as real file data may come before the point
                    // where the device began to print.
                    if (data.size() >= kMaxSubpacket && deviceText(std::string_view(data).substr(data.size() - 256)))
                        return fail(Status::TextInstead, out);
                    fault(out);
                } else {
                    reader_.hunt();
                    // The header announcing this subpacket is spent, so the sender must send both
                    // again; repeating our last answer prompts it to.
                    if (wait_ == Wait::FileInfo || wait_ == Wait::Info) out += last_, wait_ = Wait::Init;
                }
                break;
            case Reader::Cancelled:
                return fail(Status::CancelledByPeer, out);
            case Reader::None:
                break;
        }
        // Text where frames should be: the device has left the transfer. Amid a file, more
        // than a subpacket of it with no ZDLE, so that the rest of a subpacket of a text
        // file dropped after a fault is not taken for it.
        if (!begun_) continue;
        const std::string& junk = reader_.junk();
        // The shorter limit between files is enough, as no file data can be left on the line
        // there.
        const std::size_t least = inFile_ ? 2 * kSubpacket + 64 : 16;
        // The junk is scanned once per 64 bytes rather than at each byte: with a least of 16, at
        // 16, 80, 144 and so on.
        if (junk.size() >= least && (junk.size() - least) % 64 == 0 && deviceText(junk))
            return fail(Status::TextInstead, out);
    }
}

void Receiver::tick(std::int64_t nowMs, std::string& out) {
    now_ = nowMs;
    if (status_.over() || nowMs - since_ < kWaitMs) return;
    // Until the first good header comes, ZRINIT is repeated every kWaitMs, and the wait ends by
    // the time since began_, not by counting tries.
    if (!begun_) {
        if (nowMs - began_ >= kStartWaitMs) return fail(Status::NoAnswer, out);
        out += last_;  // ZRINIT again
        since_ = nowMs;
        return;
    }
    // A subpacket begun and then silence, its bytes text: a device that left and waits.
    if (wait_ == Wait::Data && reader_.data().size() >= 16 && deviceText(reader_.data()))
        return fail(Status::TextInstead, out);
    ++status_.retries;
    if (++tries_ > kRetries) return fail(Status::NoAnswer, out);
    // Amid a file the place is asked for afresh from offset_, since last_ may be a ZACK, which
    // would not make the sender go back.
    if (inFile_) return askFrom(out);
    reader_.hunt();
    out += last_;
    since_ = nowMs;
    // The hunt above dropped whatever subpacket was awaited, so the wait for it must end too.
    wait_ = Wait::Init;
}

}  // namespace transfer::zmodem
