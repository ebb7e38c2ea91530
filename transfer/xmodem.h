// XMODEM (checksum or CRC), XMODEM-1K and YMODEM batch, both sides.
//
// The sender waits for the receiver to start (NAK: checksums; 'C': CRC-16), sends each
// block until it is acknowledged (at most kRetries times, kBlockWaitMs for each answer),
// and ends each file with EOT. YMODEM sends, before each file, block 0 with its name,
// size and time, and an empty block 0 after the last. The receiver asks with 'C' (and for
// XMODEM falls back to NAK after kStartTries), takes each block once (a repeated block is
// acknowledged and dropped), answers a damaged one with NAK once the line has been quiet
// for kPurgeMs (what came meanwhile is dropped: a block cut short leaves the rest of it and
// of the next one behind), and ends a file at EOT:
// XMODEM knows no length, so the padding (0x1A) at the end of the last block is dropped;
// YMODEM's file is cut to the size block 0 gave. Two CANs from the peer end the transfer,
// and cancel() sends the peer its own.
#pragma once

#include "transfer.h"

namespace transfer {

constexpr int kRetries = 10;
constexpr int kBlockWaitMs = 10000;
constexpr int kStartWaitMs = 60000;  // the sender's wait for the receiver to start
constexpr int kStartEveryMs = 3000;  // how often the receiver asks to start
constexpr int kStartTries = 3;       // 'C's before XMODEM's receiver asks for checksums
constexpr int kPurgeMs = 1000;       // after a damaged block, the quiet the receiver waits for

class Sender final : public Side {
  public:
    Sender(Protocol protocol, std::vector<FileToSend> files);
    void start(std::int64_t, std::string&) override {}  // the receiver speaks first
    void received(std::string_view in, std::int64_t nowMs, std::string& out) override;
    void tick(std::int64_t nowMs, std::string& out) override;
    void cancel(std::string& out) override;
    const Status& status() const override { return status_; }

  private:
    enum class Wait { Start, BlockAck, EotAck, HeaderAck, DataStart, NextStart, EndAck };
    void sendBlock(std::string& out);
    void sendHeader(std::string& out);
    void nextBlock(std::string& out);
    void fail(Status::Why why, std::string& out);
    void send(std::string bytes, std::string& out);

    Protocol protocol_;
    std::vector<FileToSend> files_;
    Status status_;
    Wait wait_ = Wait::Start;
    bool crc_ = false;
    std::uint8_t number_ = 1;
    std::uint64_t offset_ = 0;  // of the block under way in the file
    std::size_t blockSize_ = 0;
    std::string last_;                   // what was last sent, for a repeat
    std::int64_t now_ = 0, since_ = -1;  // since_: the last send, or the first time seen
    int tries_ = 0;
    int cans_ = 0;
};

class Receiver final : public Side {
  public:
    Receiver(Protocol protocol, Sink& sink);
    // Asks the sender to start.
    void start(std::int64_t nowMs, std::string& out) override;
    void received(std::string_view in, std::int64_t nowMs, std::string& out) override;
    void tick(std::int64_t nowMs, std::string& out) override;
    void cancel(std::string& out) override;
    const Status& status() const override { return status_; }

  private:
    void block(std::string_view bytes, std::string& out);
    void purge();
    void header(std::string_view data, std::string& out);
    void endOfFile(std::string& out);
    bool flushHeld(bool last);
    void fail(Status::Why why, std::string& out);

    Protocol protocol_;
    Sink& sink_;
    Status status_;
    bool crc_ = true;
    bool inFile_ = false;
    bool wantHeader_ = false;  // YMODEM: block 0 comes next
    bool eotSeen_ = false;     // YMODEM: the first EOT was answered NAK
    std::uint8_t expected_ = 1;
    std::uint64_t size_ = 0;            // YMODEM: of the file under way
    std::string held_;                  // XMODEM: the last block, until the next or EOT
    std::string buffer_;                // bytes of a block not yet whole
    std::int64_t now_ = 0, since_ = 0;  // the last time the sender was heard or asked
    int asks_ = 0, tries_ = 0;
    // After a damaged block: what arrives is dropped until the line is quiet, then NAK.
    bool purging_ = false;
    std::int64_t heard_ = 0;  // when the last byte came
};

}  // namespace transfer
