#include "serial_link.h"

#include "platform/serial_port.h"
#include "send_queue.h"

namespace links {
namespace {

bool writeAll(const std::string& bytes);

// The state of the one serial link. The owner's thread opens, sends and closes; the read
// thread and the writer thread run between the open and the close, which joins them.
struct SerialLinkState {
    // Opened and closed by the owner only; read by the read thread, written to by the
    // writer thread, and woken from any thread.
    platform::SerialPort port;
    // Guarded by its own lock; the writer thread drains it onto the port.
    SendQueue sendQueue{writeAll};
};

SerialLinkState serial;

bool writeAll(const std::string& bytes) { return serial.port.write(bytes); }

}  // namespace

std::string serialBytesOf(std::u16string_view text) {
    std::string bytes;
    for (char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        if (low == 0) break;
        bytes.push_back(low);
    }
    return bytes;
}

SerialOpen openSerialLink(const std::string& portName, const std::string& directory) {
    const SerialOpen result = serial.port.open(directory, portName);
    if (result == SerialOpen::Ok) serial.sendQueue.open();
    return result;
}

bool sendSerialBytes(LinkWindow& window, std::string bytes) {
    return serialLinkOpen() && serial.sendQueue.push(window, std::move(bytes));
}

bool sendSerialText(LinkWindow& window, std::u16string_view text) {
    return sendSerialBytes(window, serialBytesOf(text));
}

void serialReadLoop(LinkWindow& window, const ThreadMark& mark) {
    std::uint8_t buffer[kReceiveBufferSize];
    ReceiveHandoff& handoff = receiveHandoff();
    bool lostReported = false;
    while (mark.isSet()) {
        if (serial.sendQueue.failed()) {
            serial.port.pause(platform::kSerialTimeoutMs);  // closed since a failed write
            continue;
        }
        // The window is never waited for: the line has no flow control, so what is not
        // read is lost.
        const long count = serial.port.read(buffer, sizeof buffer);
        if (count < 0 && mark.isSet() && !lostReported) {  // the device side is gone
            lostReported = true;
            window.postLinkLost();
        }
        if (count > 0 && mark.isSet())
            handoff.put(buffer, static_cast<std::size_t>(count), [&] { window.postReceived(); });
    }
}

void closeSerialLink(ThreadMark& readMark) {
    readMark.clear();
    serial.port.wake();
    readMark.join();
    serial.sendQueue.close([] { serial.port.wake(); });
    serial.port.close();
}

bool serialLinkOpen() { return serial.port.isOpen() && !serial.sendQueue.failed(); }

std::size_t serialSendPending() { return serial.sendQueue.pending(); }

}  // namespace links
