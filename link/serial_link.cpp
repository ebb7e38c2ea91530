#include "serial_link.h"

#include "platform/serial_port.h"
#include "send_queue.h"

namespace links {
namespace {

platform::SerialPort serialPort;
SendQueue serialSendQueue([](const std::string& bytes) { return serialPort.write(bytes); });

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
    const SerialOpen result = serialPort.open(directory, portName);
    if (result == SerialOpen::Ok) serialSendQueue.open();
    return result;
}

bool sendSerialBytes(LinkWindow& window, std::string bytes) {
    return serialLinkOpen() && serialSendQueue.push(window, std::move(bytes));
}

bool sendSerialText(LinkWindow& window, std::u16string_view text) {
    return sendSerialBytes(window, serialBytesOf(text));
}

void serialReadLoop(LinkWindow& window, const ThreadMark& mark) {
    std::uint8_t buffer[kReceiveBufferSize];
    ReceiveHandoff& handoff = receiveHandoff();
    while (mark.isSet()) {
        if (serialSendQueue.failed()) {
            serialPort.pause(platform::kSerialTimeoutMs);  // closed since a failed write
            continue;
        }
        // The window is never waited for: the line has no flow control, so what is not
        // read is lost.
        const long count = serialPort.read(buffer, sizeof buffer);
        if (count > 0 && mark.isSet())
            handoff.put(buffer, static_cast<std::size_t>(count), [&] { window.postReceived(); });
    }
}

void closeSerialLink(ThreadMark& readMark) {
    readMark.clear();
    serialPort.wake();
    readMark.join();
    serialSendQueue.close([] { serialPort.wake(); });
    serialPort.close();
}

bool serialLinkOpen() { return serialPort.isOpen() && !serialSendQueue.failed(); }

std::size_t serialSendPending() { return serialSendQueue.pending(); }

}  // namespace links
