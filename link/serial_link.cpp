/*
 * Runs a link over a local serial port: a read loop on the receiver thread passes incoming chunks
 * to the owner and to a tap, while sends reach the port through the queue's writer. Opening closes
 * what was open, and starts both directions only once the port is set up. Closing ends the reader,
 * then the writer, then the port.
 */
#include "serial_link.h"

#include <algorithm>

#include "platform/trace.h"

namespace links {

// U+0142 goes out as 0x42; U+0100 has a zero low byte, so it ends the text as a NUL would.
std::string serialBytesOf(std::u16string_view text) {
    std::string bytes;
    for (char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        if (low == 0) break;
        bytes.push_back(low);
    }
    return bytes;
}

SerialLink::SerialLink(LinkWindow& window)
    : Link(window, [this](const std::string& bytes) { return port_.write(bytes); }) {}

LinkResult SerialLink::openSerialLink(const std::string& portName, const std::string& directory,
                                      const platform::SerialSettings& settings) {
    close();
    handoff_.reset();
    switch (port_.open(directory, portName, settings)) {
        case platform::SerialOpen::Ok:
            break;
        case platform::SerialOpen::OpenFailed:
            return {LinkStatus::PortOpenFailed, port_.openError()};
        case platform::SerialOpen::SetupFailed:
            return {LinkStatus::PortSetupFailed, port_.openError()};
        case platform::SerialOpen::PurgeFailed:
            return {LinkStatus::PortPurgeFailed, port_.openError()};
    }
    baud_ = settings.baud;
    port_.keepZeros(tapped());
    sendQueue_.open();
    startReceiving([this](std::stop_token stop) { serialReadLoop(stop); });
    return {};
}

bool SerialLink::configure(const platform::SerialSettings& settings) {
    if (!port_.configure(settings)) return false;
    // Kept only once the port took the line, so that sendPiece() goes on matching the speed in
    // force.
    baud_ = settings.baud;
    return true;
}

// 115200 baud gives 1152 bytes; 300 baud would give 3 and is raised to 64.
std::size_t SerialLink::sendPiece() const { return std::clamp<std::size_t>(baud_ / 100, 64, 64 * 1024); }

std::string SerialLink::bytesOf(std::u16string_view text) const { return serialBytesOf(text); }

void SerialLink::serialReadLoop(std::stop_token stop) {
    std::uint8_t buffer[kReceiveBufferSize];
    bool lostReported = false;
    while (!stop.stop_requested()) {
        if (sendQueue_.failed()) {
            port_.pause(platform::kSerialTimeoutMs);  // closed since a failed write
            continue;
        }
        // The owner is never waited for: the line has no flow control, so what is not
        // read is lost.
        const long count = port_.read(buffer, sizeof buffer);
        // A read ended by close() must not be taken for a lost device.
        if (stop.stop_requested()) break;
        if (count < 0 && !lostReported) {  // the device side is gone
            lostReported = true;
            platform::trace("link", "serial: the device side is gone");
            window_.postLinkLost(LinkLoss::Failed);
        }
        if (count > 0) {
            // The port keeps the zero bytes while a tap takes them: dropped here for the window.
            toTap(buffer, static_cast<std::size_t>(count), false, stop);
            // This compacts the buffer in place, so the tap has to come first: 41 00 42 leaves two
            // bytes, and a chunk of zeros alone posts nothing.
            const std::size_t kept = static_cast<std::size_t>(std::remove(buffer, buffer + count, 0) - buffer);
            if (kept > 0) handoff_.put(buffer, kept, [this] { window_.postReceived(); });
        }
    }
}

void SerialLink::close() {
    requestReceiverStop();
    // The stop is requested before the wake, so the woken reader finds it and the join can end.
    port_.wake();
    joinReceiver();
    sendQueue_.close([this] { port_.wake(); });
    port_.close();
}

}  // namespace links
