// ZMODEM, both sides: CRC-32 frames when the receiver can (CRC-16 otherwise), streaming
// within the receiver's buffer size, a return to any position the receiver asks for
// (ZRPOS: a damaged or lost subpacket costs the bytes since it, not a restart), resume of
// a file the receiver holds in part (ZCRESUM), and the escapes the link needs: ZDLE, DLE,
// XON, XOFF (and their forms with the high bit), CR after '@', and every control when the
// receiver asks (ESCCTL).
//
// The sender speaks first ("rz\r" and ZRQINIT), offers each file with ZFILE (its name, size
// and time), streams it from where the receiver's ZRPOS says, ends it with ZEOF, and ends
// the session with ZFIN and "OO". The receiver answers with ZRINIT, takes a subpacket only
// when its CRC holds and it follows the last, asks with ZRPOS for the rest after a fault,
// and ends a file at a ZEOF that names the length it holds. Five CANs end the transfer
// from either side; cancel() sends them.
#pragma once

#include "transfer.h"

namespace transfer::zmodem {

constexpr int kWaitMs = 10000;       // for an answer
constexpr int kRetries = 10;         // faults in a row at one place
constexpr int kStartWaitMs = 60000;  // for the other side to begin
constexpr std::size_t kSubpacket = 1024;
constexpr std::size_t kMaxSubpacket = 8192;  // what a receiver takes in one subpacket

enum Type : std::uint8_t {
    ZRQINIT,
    ZRINIT,
    ZSINIT,
    ZACK,
    ZFILE,
    ZSKIP,
    ZNAK,
    ZABORT,
    ZFIN,
    ZRPOS,
    ZDATA,
    ZEOF,
    ZFERR,
    ZCRC,
    ZCHALLENGE,
    ZCOMPL,
    ZCAN,
    ZFREECNT,
    ZCOMMAND,
    ZSTDERR
};
// ZRINIT's capabilities (ZF0).
enum : std::uint8_t { CANFDX = 0x01, CANOVIO = 0x02, CANBRK = 0x04, CANFC32 = 0x20, ESCCTL = 0x40 };
// ZFILE's conversion (ZF0).
enum : std::uint8_t { ZCBIN = 1, ZCNL = 2, ZCRESUM = 3 };

struct Header {
    std::uint8_t type = 0;
    std::uint8_t b[4] = {};  // P0..P3 = F3..F0
    bool crc32 = false;      // sent with CRC-32: so is the data that follows
    std::uint32_t position() const;
    static Header at(std::uint8_t type, std::uint32_t position);
};

// Bytes a peer says, taken apart into headers and data subpackets.
class Reader {
  public:
    enum Event { None, GotHeader, GotData, BadHeader, BadData, Cancelled };
    Event feed(unsigned char c);
    // A data subpacket follows the header just read.
    void expectData() { state_ = State::Data, data_.clear(), escaped_ = false, crc32_ = header_.crc32; }
    void hunt() { state_ = State::Hunt, junk_.clear(); }
    const Header& header() const { return header_; }
    const std::string& data() const { return data_; }
    char end() const { return end_; }  // ZCRCE, ZCRCG, ZCRCQ or ZCRCW
    // Bytes met while looking for a header, since the last ZDLE: what a device prints.
    const std::string& junk() const { return junk_; }

  private:
    enum class State { Hunt, Pad, Kind, Hex, Binary, Data, DataCrc };
    Event byte(unsigned char c);
    Event headerDone(const std::uint8_t* bytes, std::size_t size, bool crc32);

    State state_ = State::Hunt;
    bool escaped_ = false;
    bool takeNext_ = false;
    int hexTail_ = 0;  // of a hex header's CR and LF, still to come  // the subpacket given is taken: the next begins
    int cans_ = 0;
    std::size_t need_ = 0;  // bytes of the header or CRC still to come
    bool crc32_ = false;
    std::string body_;  // a header's bytes (hex: its digits) or a subpacket's CRC
    std::string data_;
    std::string junk_;
    char end_ = 0;
    Header header_;
};

class Sender final : public Side {
  public:
    Sender(std::vector<FileToSend> files, SendOptions options = {});
    void start(std::int64_t nowMs, std::string& out) override;
    void received(std::string_view in, std::int64_t nowMs, std::string& out) override;
    void tick(std::int64_t nowMs, std::string& out) override;
    void more(std::size_t room, std::string& out) override;
    void cancel(std::string& out) override;
    const Status& status() const override { return status_; }

  private:
    enum class Wait { Init, FilePos, Streaming, WindowAck, EofAck, Fin, Over };
    void onHeader(const Header& h, std::string& out);
    void offerFile(std::string& out);
    void sendFrom(std::uint32_t position, std::string& out);
    void sendEof(std::string& out);
    void again(std::string& out);
    void fail(Status::Why why, std::string& out);
    void binaryHeader(const Header& h, std::string& out) const;
    void subpacket(std::string_view data, char end, std::string& out) const;
    void escapeInto(std::string_view bytes, std::string& out) const;

    std::vector<FileToSend> files_;
    SendOptions options_;
    Status status_;
    Reader reader_;
    Wait wait_ = Wait::Init;
    bool crc32_ = false;
    bool escapeControls_ = false;
    std::uint32_t buffer_ = 0;  // the receiver's buffer size: 0, no limit
    std::uint64_t offset_ = 0, acked_ = 0;
    std::uint64_t faultAt_ = 0;  // where the receiver last asked to go back to
    std::int64_t now_ = 0, since_ = 0;
    int tries_ = 0;
    mutable char lastSent_ = 0;  // for CR after '@'
};

class Receiver final : public Side {
  public:
    // bufferSize: what the sender may send before it waits for an answer (0: no limit).
    explicit Receiver(Sink& sink, std::uint16_t bufferSize = 0);
    void start(std::int64_t nowMs, std::string& out) override;
    void received(std::string_view in, std::int64_t nowMs, std::string& out) override;
    void tick(std::int64_t nowMs, std::string& out) override;
    void cancel(std::string& out) override;
    const Status& status() const override { return status_; }

  private:
    enum class Wait { Init, FileInfo, Info, Pos, Data, Over };
    void onHeader(const Header& h, std::string& out);
    void onData(std::string& out);
    void offer(const std::string& info, std::string& out);
    void askFrom(std::string& out);  // ZRPOS at what is held
    void fault(std::string& out);
    void fail(Status::Why why, std::string& out);
    void hex(std::uint8_t type, std::uint32_t position, std::string& out);

    Sink& sink_;
    std::uint16_t bufferSize_;
    Status status_;
    Reader reader_;
    Wait wait_ = Wait::Init;
    bool inFile_ = false;
    bool resume_ = false;  // the file's offer asked to go on
    bool begun_ = false;   // a header came: what arrives is the session's
    std::uint64_t offset_ = 0;
    std::int64_t now_ = 0, since_ = 0, began_ = 0;
    int tries_ = 0;
    std::string last_;  // the last header sent, for a repeat
};

// What either side says to end a transfer: ten CANs (five end it), and backspaces over
// them for a console that shows them.
std::string cancelBytes();

// Where a ZMODEM sender's first header (ZRQINIT) begins in what a device sent, or npos.
std::size_t findSenderStart(std::string_view bytes);
// The bytes of it: "**" ZDLE "B00".
constexpr std::string_view kSenderStart{
    "**\x18"
    "B00",
    6};

}  // namespace transfer::zmodem
