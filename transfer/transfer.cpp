/*
 * Gathers what the protocols share: the tables that turn a protocol into its names and back, the
 * choice of the class that plays each side, and the helpers for names, stray text and checksums.
 * The sides are made here but driven by the caller through Side. Apart from the two CRC tables,
 * built at first use and then only read, nothing is kept between calls.
 */
#include "transfer.h"

#include <array>

#include "xmodem.h"
#include "zmodem.h"

namespace transfer {

namespace {
// In the order of Protocol's values, which index this table and kTitles; protocolNamed turns a
// position back into a value. A new protocol needs its place in both tables and a higher count in
// that loop.
constexpr const char* kNames[] = {"xmodem", "xmodem1k", "ymodem", "zmodem"};
}

const char* protocolName(Protocol protocol) { return kNames[static_cast<int>(protocol)]; }

const char* protocolTitle(Protocol protocol) {
    static constexpr const char* kTitles[] = {"XMODEM", "XMODEM-1K", "YMODEM", "ZMODEM"};
    return kTitles[static_cast<int>(protocol)];
}

std::optional<Protocol> protocolNamed(std::string_view name) {
    for (int i = 0; i < 4; ++i)
        if (name == kNames[i]) return static_cast<Protocol>(i);
    return std::nullopt;
}

std::unique_ptr<Side> makeSender(Protocol protocol, std::vector<FileToSend> files, SendOptions options) {
    // The options reach the ZMODEM sender only; the other protocols share one class, which is told
    // which of them to speak.
    if (protocol == Protocol::Zmodem) return std::make_unique<zmodem::Sender>(std::move(files), options);
    return std::make_unique<Sender>(protocol, std::move(files));
}

std::unique_ptr<Side> makeReceiver(Protocol protocol, Sink& sink) {
    if (protocol == Protocol::Zmodem) return std::make_unique<zmodem::Receiver>(sink);
    // The receiver is handed a reference and does not own the sink, so the sink must outlive the
    // side made here.
    return std::make_unique<Receiver>(protocol, sink);
}

std::string lastComponent(const std::string& name) {
    // Both separators count on either system: "a\b/c.txt" gives "c.txt", and a name ending in a
    // separator gives an empty one.
    const std::size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Most bytes printable, a line break among them, and no block's number after its first
// byte: a block a bad line damaged has its number and that number's complement in its
// second and third bytes, seldom both printable.
bool looksLikeText(std::string_view bytes) {
    if (bytes.size() < 16) return false;
    const auto text = [](unsigned char c) { return (c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n' || c == '\t'; };
    for (std::size_t i = 0; i < 3; ++i)
        if (!text(static_cast<unsigned char>(bytes[i]))) return false;
    std::size_t printable = 0;
    for (char c : bytes) printable += text(static_cast<unsigned char>(c));
    // Nine in ten, in whole numbers: of 20 bytes at least 18 must be printable. Bytes above 0x7E
    // count against it.
    return printable * 10 >= bytes.size() * 9 && bytes.find_first_of("\r\n") != std::string_view::npos;
}

std::uint16_t crc16(const std::uint8_t* data, std::size_t size, std::uint16_t crc) {
    static const auto table = [] {
        std::array<std::uint16_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            auto c = static_cast<std::uint16_t>(i << 8);
            // The high bit leaves first. For i = 1, seven shifts bring the bit to 0x8000; the
            // eighth drops it and leaves 0x1021 as entry 1.
            for (int bit = 0; bit < 8; ++bit) c = static_cast<std::uint16_t>((c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1);
            t[i] = c;
        }
        return t;
    }();
    for (std::size_t i = 0; i < size; ++i)
        crc = static_cast<std::uint16_t>((crc << 8) ^ table[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Undoes the inversion at the end of an earlier call, so pieces given in turn yield the same
    // result as the whole; the default 0 becomes all ones.
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = (crc >> 8) ^ table[(crc ^ data[i]) & 0xFF];
    return ~crc;
}

}  // namespace transfer
