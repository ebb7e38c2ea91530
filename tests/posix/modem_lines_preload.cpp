// Preloaded into a program under test (LD_PRELOAD), gives a pseudo-terminal the modem
// lines it lacks: TIOCMGET, TIOCMSET, TIOCMBIS and TIOCMBIC act on lines kept here (DTR,
// CTS and DSR on at first), and TIOCSBRK and TIOCCBRK are taken. Each change of an output
// and each break is written as a line ("DTR on", "RTS off", "break on") to the file that
// VX_MODEM_LOG names. The inputs are those the file VX_MODEM_INPUTS names, when it does:
// the words CTS, DSR, DCD and RI it holds, read again at each TIOCMGET. Every other call
// goes to the system.
#include <sys/ioctl.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "system_ioctl.h"

namespace {

int lines = TIOCM_DTR | TIOCM_CTS | TIOCM_DSR;

void note(const char* what, bool on) {
    const char* path = std::getenv("VX_MODEM_LOG");
    std::FILE* log = path ? std::fopen(path, "a") : nullptr;
    if (!log) return;
    std::fprintf(log, "%s %s\n", what, on ? "on" : "off");
    std::fclose(log);
}

void change(int outputs, bool on) {
    if (outputs & TIOCM_DTR) note("DTR", on);
    if (outputs & TIOCM_RTS) note("RTS", on);
    lines = on ? lines | outputs : lines & ~outputs;
}

// The inputs as the file gives them, or as they were.
int inputs(int held) {
    const char* path = std::getenv("VX_MODEM_INPUTS");
    std::FILE* file = path ? std::fopen(path, "r") : nullptr;
    if (!file) return held;
    char text[64] = "";
    const std::size_t n = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[n] = 0;
    int on = 0;
    if (std::strstr(text, "CTS")) on |= TIOCM_CTS;
    if (std::strstr(text, "DSR")) on |= TIOCM_DSR;
    if (std::strstr(text, "DCD")) on |= TIOCM_CD;
    if (std::strstr(text, "RI")) on |= TIOCM_RI;
    return (held & (TIOCM_DTR | TIOCM_RTS)) | on;
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    constexpr int kOutputs = TIOCM_DTR | TIOCM_RTS;
    switch (request) {
        case TIOCMGET:
            lines = inputs(lines);
            *static_cast<int*>(argument) = lines;
            return 0;
        case TIOCMBIS:
            change(*static_cast<const int*>(argument) & kOutputs, true);
            return 0;
        case TIOCMBIC:
            change(*static_cast<const int*>(argument) & kOutputs, false);
            return 0;
        case TIOCMSET: {
            const int wanted = *static_cast<const int*>(argument) & kOutputs;
            change(wanted & ~lines, true);
            change(~wanted & lines & kOutputs, false);
            return 0;
        }
        case TIOCSBRK:
            note("break", true);
            return 0;
        case TIOCCBRK:
            note("break", false);
            return 0;
        default:
            return testing_support::systemIoctl(fd, request, argument);
    }
}
