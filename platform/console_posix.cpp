/*
 * Serves the console calls from file descriptors 0 and 1. Reads and writes bypass stdio, while
 * printLine goes through it and flushes at once, so lines and raw bytes keep their order. A stop
 * request only sets a flag, which the caller has to poll.
 */
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "console.h"

namespace platform {
namespace {
std::atomic<bool> gStopAsked{false};
void askStop(int) { gStopAsked = true; }
}  // namespace

void catchStopRequests() {
    struct sigaction sa {};
    // No SA_RESTART is set, so a signal can break a blocking read with EINTR; the read loop then
    // retries.
    sa.sa_handler = askStop;
    ::sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

bool stopAsked() { return gStopAsked; }

bool standardInputReady(int ms) {
    // A closed pipe shows as POLLHUP, which poll reports unasked.
    pollfd p{0, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

long readStandardInput(void* buffer, std::size_t size) {
    ssize_t n;
    do n = ::read(0, buffer, size);
    while (n < 0 && errno == EINTR);
    return n;
}

bool writeStandardOutput(const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(1, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void sleepMs(int ms) { ::usleep(static_cast<useconds_t>(ms) * 1000); }

void printLine(std::string_view utf8, bool toStandardError) {
    FILE* stream = toStandardError ? stderr : stdout;
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

}  // namespace platform
