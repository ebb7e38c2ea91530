// The line of a serial port as a test sees it, and ports whose driver refuses some speeds.
//
// Refusals hold for the tests of this process: the program's calls to ioctl() pass
// through here. A speed refused outright fails with
// EINVAL; a speed "fallen back from" is taken as 9600 instead, as some USB adapters do.
#pragma once

#include <cstdint>
#include <vector>

namespace testing_support {

void refuseSpeed(std::uint32_t speed);
void fallBackFrom(std::uint32_t speed);
void acceptAllSpeeds();

// The breaks the program put on a line (TIOCSBRK, then TIOCCBRK), in this process since
// the last forgetBreaks(): how long each held the line, in ms.
std::vector<double> breaksSeen();
void forgetBreaks();

// A terminal's line as the system holds it (termios2, any speed): its output speed and its
// control and input flags, in the values that <termios.h> names.
struct LineSeen {
    std::uint32_t speed = 0;
    unsigned controlFlags = 0, inputFlags = 0;
};
LineSeen lineSeenAt(int fd);

}  // namespace testing_support
