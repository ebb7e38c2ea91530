// The serial link: the terminal's data channel through one of the PC's serial ports.
//
// The port (/dev/NAME, \\.\NAME on Windows) is opened exclusively and set to 115200 baud, 8 data
// bits, one stop bit, raw, input parity checking off with the parity scheme kept, no CTS or
// XON/XOFF flow control, RTS dropped. One read thread waits for incoming bytes, reads
// for up to 500 ms or 2048 bytes, drops zero bytes and hands the chunk to the window
// without ever waiting for it. A send is queued, one byte per UTF-16 unit (its low 8
// bits), and a writer thread puts it on the line as fast as the port takes it; only a
// port that takes no byte at all for 500 ms has failed. A failed write marks the port
// closed and tells the window once; a port whose device side vanished is reported once
// as the device lost. Closing wakes both threads, joins them and closes
// the port; no thread ever spins.
#pragma once

#include <string>
#include <string_view>

#include "platform/serial_port.h"
#include "receive_handoff.h"
#include "thread_mark.h"

namespace links {

using platform::SerialOpen;

// Opens and sets up the port `portName` of `directory`. The window starts serialReadLoop
// on a success.
SerialOpen openSerialLink(const std::string& portName,
                          const std::string& directory = platform::kSerialPortDirectory);
// Queues the text to go out. False when the port is not open (a failed write closed it):
// nothing can be sent then.
bool sendSerialText(LinkWindow& window, std::u16string_view text);
bool sendSerialBytes(LinkWindow& window, std::string bytes);
// The read thread's procedure; runs while mark is set.
void serialReadLoop(LinkWindow& window, const ThreadMark& mark);
// Clears both thread marks, wakes and joins the threads, closes the port.
void closeSerialLink(ThreadMark& readMark);
bool serialLinkOpen();
// Bytes queued and not yet handed to the port.
std::size_t serialSendPending();

// The bytes a text goes out as: the low 8 bits of each UTF-16 unit, up to the first unit
// whose low 8 bits are zero.
std::string serialBytesOf(std::u16string_view text);

}  // namespace links
