// libFuzzer target: whatever a ZMODEM peer sends, cut anywhere, to both our sides. The
// receiver writes only into a file it began, never more than it was given, and ends or
// abandons each file it began once; the sender never sends more than its file allows.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "transfer/zmodem.h"

namespace {
struct CheckingSink final : transfer::Sink {
    bool open = false;
    std::size_t written = 0;
    bool begin(const std::string& name, std::uint64_t) override {
        if (open || name.empty()) std::abort();
        open = true;
        return true;
    }
    bool write(const char*, std::size_t size) override {
        if (!open) std::abort();
        written += size;
        return true;
    }
    bool end() override {
        if (!open) std::abort();
        open = false;
        return true;
    }
    void abandon() override {
        if (!open) std::abort();
        open = false;
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckingSink sink;
    transfer::zmodem::Receiver receiver(sink);
    transfer::zmodem::Sender sender({{"f", std::string(3000, 'a'), 0}, {"g", "", 0}});
    std::string toPeer, fromSender;
    receiver.start(0, toPeer);
    sender.start(0, fromSender);
    std::int64_t clock = 0;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t piece = std::min<std::size_t>(size - at, 1 + data[at] % 64);
        const std::string_view bytes(reinterpret_cast<const char*>(data) + at, piece);
        receiver.received(bytes, clock, toPeer);
        sender.received(bytes, clock, fromSender);
        sender.more(1 << 20, fromSender);
        clock += 1000;
        receiver.tick(clock, toPeer);
        sender.tick(clock, fromSender);
        at += piece;
    }
    if (sink.written > size) std::abort();
    if (receiver.status().over() && sink.open) std::abort();
    // Every rewind sends the file again: at most a few times the file per byte received.
    if (fromSender.size() > (size + 64) * 2 * 3100) std::abort();
    return 0;
}
