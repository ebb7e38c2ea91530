// The serial link: the terminal's data channel through one of the PC's serial ports.
//
// The port (/dev/NAME, \\.\NAME on Windows) is opened exclusively and set raw to the line
// chosen; by default 115200 baud, 8 data bits, one stop bit, input parity checking off
// with the parity scheme kept, no CTS or XON/XOFF flow control, RTS dropped. The line can
// be set again while the port is open. The read thread waits for incoming bytes, reads for
// up to 500 ms or 2048 bytes, drops zero bytes and hands the chunk over without ever
// waiting for the owner (a tap gets the chunk with its zero bytes). A send is queued, one byte per UTF-16 unit (its low
// 8 bits), and the writer thread puts it on the line as fast as the port takes it; only a port that takes no byte at
// all for 500 ms has failed. A failed write marks the port closed and tells the window once; a port whose device side
// vanished is reported once as the device lost. Closing wakes both threads, joins them and closes the port; no thread
// ever spins.
#pragma once

#include <string>
#include <string_view>

#include "link.h"
#include "platform/serial_port.h"

namespace links {

class SerialLink final : public Link, public LineLink {
  public:
    explicit SerialLink(LinkWindow& window);
    ~SerialLink() override { close(); }

    // Opens and sets up the port `portName` of `directory` and starts reading.
    // PortOpenFailed, PortSetupFailed (also a line the port refuses) or PortPurgeFailed
    // leave nothing open.
    LinkResult openSerialLink(const std::string& portName,
                              const std::string& directory = platform::kSerialPortDirectory,
                              const platform::SerialSettings& settings = {});
    // Sets the line of the open port; false when the port refused it and keeps its own.
    bool configure(const platform::SerialSettings& settings) override;
    std::optional<platform::SerialSettings> lineHeld() const override { return port_.lineHeld(); }
    // The modem lines and the break, for the owner's thread (platform/serial_port.h).
    std::optional<unsigned> modemLines() const override { return port_.modemLines(); }
    bool setModemLine(platform::ModemLine line, bool on) override { return port_.setModemLine(line, on); }
    bool setOutputs(const platform::ModemOutputs& outputs) override { return port_.setOutputs(outputs); }
    bool setBreak(bool on) override { return port_.setBreak(on); }
    LineLink* line() override { return this; }
    std::string bytesOf(std::u16string_view text) const override;
    // Also what the port has taken and not yet put on the line, once the write under way
    // has ended (so that what reaches the line is the start of what was sent, unbroken).
    void cancelSending() override {
        sendQueue_.dropQueued([this] { port_.discardOutput(); });
    }
    // About 100 ms of the line (at 10 bits a byte), from 64 bytes to 64 KiB.
    std::size_t sendPiece() const override;
    // A cancel also empties the port: 256 KiB keep a fast line busy between two feeds.
    std::size_t sendAhead() const override { return 256 * 1024; }
    // A serial line has no end of its own: false.
    bool endSending() override { return false; }
    void close() override;
    bool isOpen() const override { return port_.isOpen() && !sendQueue_.failed(); }

  private:
    void serialReadLoop(std::stop_token stop);
    void tapChanged(bool tapped) override { port_.keepZeros(tapped); }

    // Opened and closed by the owner only; read by the read thread, written to by the
    // writer thread, and woken from any thread.
    platform::SerialPort port_;
    std::uint32_t baud_ = platform::SerialSettings().baud;  // of the line the port holds
};

// The bytes a text goes out as: the low 8 bits of each UTF-16 unit, up to the first unit
// whose low 8 bits are zero.
std::string serialBytesOf(std::u16string_view text);

}  // namespace links
