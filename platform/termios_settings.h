// The line settings of a serial port, in the terms of POSIX terminals.
#pragma once

#include <termios.h>

namespace platform {

// On a port's current settings: 115200 8N1, raw, input parity checking off with the
// parity scheme kept, no CTS or XON/XOFF flow control.
void applyLineSettings(termios& settings);

}  // namespace platform
