// The serial link: the terminal's data channel through one of the PC's serial ports.
//
// The port (/dev/NAME) is opened exclusively and set to 115200 baud, 8 data bits, one
// stop bit, raw, input parity checking off with the parity scheme kept, no CTS or
// XON/XOFF flow control, RTS dropped. One read thread waits for incoming bytes, reads
// for up to 500 ms or 2048 bytes, drops zero bytes and hands the chunk to the window. A
// send goes out on a write thread, one byte per UTF-16 unit (its low 8 bits); a send made
// while a write runs waits its turn. A failed write closes the port and tells the window.
// Closing wakes both threads, joins them and closes the port; no thread ever spins.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

#include "receive_handoff.h"
#include "thread_mark.h"

namespace links {

enum class SerialOpen { Ok, OpenFailed, SetupFailed, PurgeFailed };

// Opens and sets up the port. The window starts serialReadLoop on a success.
SerialOpen openSerialLink(const std::string& portName, const std::string& deviceDir = "/dev");
// Stages the text and starts a write thread when none runs. False when the port is not
// open (a failed write closed it): nothing can be sent then.
bool sendSerialText(LinkWindow& window, std::u16string_view text);
bool sendSerialBytes(LinkWindow& window, std::string bytes);
// The read thread's procedure; runs while mark is set.
void serialReadLoop(LinkWindow& window, const ThreadMark& mark);
// Clears both thread marks, wakes and joins the threads, closes the port.
void closeSerialLink(ThreadMark& readMark);
bool serialLinkOpen();

// The line settings on a port's current settings: 115200 8N1, raw, input parity checking
// off with the parity scheme kept, no CTS or XON/XOFF flow control.
void applyLineSettings(termios& settings);

// The bytes a text goes out as: the low 8 bits of each UTF-16 unit, up to the first unit
// whose low 8 bits are zero.
std::string serialBytesOf(std::u16string_view text);

}  // namespace links
