/*
 * Puts an ioctl() in front of the system's, so that tests can watch breaks and make chosen speeds
 * fail. A test sets the speed to refuse or to fall back from, runs the code that sets up a port,
 * and then reads back the line or the break lengths. This state is shared by the whole process, so
 * it lasts from one test to the next until it is cleared.
 */
#include "port_lines.h"
#include "system_ioctl.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <mutex>

namespace testing_support {
namespace {

// Zero stands for no speed chosen.
std::atomic<std::uint32_t> refused{0}, fallenBackFrom{0};

// Guards both the list and the start time, as breaks may be noted on another thread than the one
// reading them.
std::mutex breaksLock;
std::vector<double> breaks;
std::chrono::steady_clock::time_point breakBegan;

void noteBreak(bool on) {
    // Taken before the lock, so that waiting for it does not lengthen the measured break.
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> hold(breaksLock);
    if (on)
        breakBegan = now;
    else
        breaks.push_back(std::chrono::duration<double, std::milli>(now - breakBegan).count());
}

}  // namespace

std::vector<double> breaksSeen() {
    std::lock_guard<std::mutex> hold(breaksLock);
    return breaks;
}
void forgetBreaks() {
    std::lock_guard<std::mutex> hold(breaksLock);
    // The start time stays, so a break still under way is listed when it ends.
    breaks.clear();
}

void refuseSpeed(std::uint32_t speed) { refused = speed; }
void fallBackFrom(std::uint32_t speed) { fallenBackFrom = speed; }
void acceptAllSpeeds() { refused = fallenBackFrom = 0; }

LineSeen lineSeenAt(int fd) {
    termios2 t{};
    ::ioctl(fd, TCGETS2, &t);
    LineSeen seen;
    seen.speed = t.c_ospeed;  // both the standard codes and BOTHER keep it here
    seen.controlFlags = t.c_cflag;
    seen.inputFlags = t.c_iflag;
    return seen;
}

}  // namespace testing_support

// Stands in for the C library's ioctl() within this test program, and passes every call
// on to it (noting the breaks).
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (request == TIOCSBRK || request == TIOCCBRK) testing_support::noteBreak(request == TIOCSBRK);
    if (request == TCSETS2) {
        // A copy, so that the fallback below never alters the caller's own structure.
        termios2 t = *static_cast<const termios2*>(argument);
        // Only speeds given through BOTHER can match; a standard code yields zero and passes
        // through.
        const std::uint32_t speed = (t.c_cflag & CBAUD) == BOTHER ? t.c_ospeed : 0;
        if (speed != 0 && speed == testing_support::refused) {
            errno = EINVAL;
            return -1;
        }
        if (speed != 0 && speed == testing_support::fallenBackFrom) {
            // Both the output and the input code are replaced, and the call can still succeed, so
            // the caller finds the 9600 only by reading the settings back.
            t.c_cflag = (t.c_cflag & ~(CBAUD | (CBAUD << IBSHIFT))) | B9600;
            t.c_ispeed = t.c_ospeed = 9600;
            return testing_support::systemIoctl(fd, request, &t);
        }
    }
    return testing_support::systemIoctl(fd, request, argument);
}
