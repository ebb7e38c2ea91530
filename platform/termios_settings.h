// The line settings of a serial port in the terms of Linux terminals: termios2, which takes
// any speed (BOTHER) besides the standard ones. Not to be included with <termios.h>.
#pragma once

#include <asm/termbits.h>

#include <cstdint>

#include "serial_settings.h"

namespace platform {

// On a port's current settings: raw, input parity checking off, and the speed, data bits,
// parity, stop bits and flow control of `settings` (a standard speed by its own code, any
// other as BOTHER). An unset parity keeps the scheme (PARENB, PARODD, CMSPAR) as it was.
void applyLineSettings(termios2& t, const SerialSettings& settings);

// The output speed that settings read back from a port describe.
std::uint32_t lineSpeed(const termios2& t);

// The line that settings read back from a port describe (its parity always set).
SerialSettings lineOf(const termios2& t);

// Whether a port holds the line it was asked for: the same framing and flow control, and a
// speed within 3 % (a driver may encode the speed it could make, or fall back to another).
bool holdsLine(const termios2& asked, const termios2& held);

}  // namespace platform
