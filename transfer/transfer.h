// What every file transfer protocol here shares: the state a transfer reports, the files a
// sender is given, where a receiver puts what it receives, and the side of a transfer as a
// machine fed with the peer's bytes and the time. What a side says to the peer goes to
// `out`. No thread, no file, no clock of its own, so that a link of any kind carries it
// and the tests can play a bad line byte by byte.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace transfer {

enum class Protocol { Xmodem, Xmodem1k, Ymodem, Zmodem };

// "xmodem", "xmodem1k", "ymodem", "zmodem".
const char* protocolName(Protocol protocol);
std::optional<Protocol> protocolNamed(std::string_view name);
// "XMODEM", "XMODEM-1K", "YMODEM", "ZMODEM": as the user reads it.
const char* protocolTitle(Protocol protocol);
// Whether a byte a receiver says asks a sender of the protocol to begin (XMODEM's 'C' or
// NAK, YMODEM's 'C'): a receiver that asked before the sender was started.
inline bool asksToBegin(Protocol p, char byte) {
    return p != Protocol::Zmodem && (byte == 'C' || (byte == '\x15' && p != Protocol::Ymodem));
}
// Whether the protocol carries names (the receiver fills a folder, not one file).
inline bool carriesNames(Protocol p) { return p == Protocol::Ymodem || p == Protocol::Zmodem; }

struct Status {
    enum State { Running, Done, Failed, Cancelled } state = Running;
    // Failed: why. Cancelled: by the peer (CancelledByPeer) or by cancel() (None).
    enum Why { None, NoAnswer, TooManyRetries, CancelledByPeer, OutOfSequence, NotTaken, TextInstead } why = None;
    std::size_t file = 0;
    std::string name;                   // of the file under way
    std::uint64_t done = 0, total = 0;  // of the file under way (total 0: not known)
    std::uint64_t bytes = 0;            // of every file, the data carried so far
    int retries = 0;                    // of the whole transfer
    int skipped = 0;                    // files the receiver refused (ZMODEM goes on)
    bool over() const { return state != Running; }
};

struct FileToSend {
    std::string name;  // the last component only goes out
    std::string data;
    std::int64_t mtime = 0;  // seconds since 1970
};

// Where a receiver puts what it receives.
class Sink {
  public:
    virtual ~Sink() = default;
    // A file begins: its name as the sender gave it (empty for XMODEM) and its size (0: not
    // known). False refuses it.
    virtual bool begin(const std::string& name, std::uint64_t size) = 0;
    // As begin, where the sender offers to go on with a file the receiver holds in part
    // (`resume`): how many of its first bytes the sink already holds (0: from the start),
    // or -1 to refuse it.
    virtual std::int64_t beginAt(const std::string& name, std::uint64_t size, bool resume) {
        (void)resume;
        return begin(name, size) ? 0 : -1;
    }
    virtual bool write(const char* data, std::size_t size) = 0;
    // The file is whole.
    virtual bool end() = 0;
    // The transfer ended before the file was whole: nothing of it may stay.
    virtual void abandon() = 0;
};

// One side of a transfer.
class Side {
  public:
    virtual ~Side() = default;
    // The side's first words, if it speaks first.
    virtual void start(std::int64_t nowMs, std::string& out) = 0;
    virtual void received(std::string_view in, std::int64_t nowMs, std::string& out) = 0;
    // Time passing without bytes: the time-outs.
    virtual void tick(std::int64_t nowMs, std::string& out) = 0;
    // A side that streams says more when the link has room: up to about `room` bytes.
    virtual void more(std::size_t room, std::string& out) { (void)room, (void)out; }
    virtual void cancel(std::string& out) = 0;
    virtual const Status& status() const = 0;
};

struct SendOptions {
    bool resume = false;  // ZMODEM: ask the receiver to go on with what it holds
};
std::unique_ptr<Side> makeSender(Protocol protocol, std::vector<FileToSend> files, SendOptions options = {});
std::unique_ptr<Side> makeReceiver(Protocol protocol, Sink& sink);

// ---- shared by the protocols

std::string lastComponent(const std::string& name);
// Where a frame or block should begin: a line of text, as a device prints when it has
// left the transfer.
bool looksLikeText(std::string_view bytes);
std::uint16_t crc16(const std::uint8_t* data, std::size_t size, std::uint16_t crc = 0);
// CRC-32 (IEEE, reflected): crc32(data) of the whole, or go on from an earlier result.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);

}  // namespace transfer
