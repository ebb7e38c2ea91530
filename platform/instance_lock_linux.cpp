#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "instance_lock.h"

namespace platform {
namespace {

constexpr char kRaise[] = "raise\n";

socklen_t fillAddress(const std::string& name, sockaddr_un& sa) {
    std::memset(&sa, 0, sizeof sa);
    sa.sun_family = AF_UNIX;
    // Abstract namespace: a leading zero byte, then the name; nothing appears on disk.
    const std::size_t n = std::min(name.size(), sizeof sa.sun_path - 1);
    std::memcpy(sa.sun_path + 1, name.data(), n);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

// How long a second copy waits for the first copy to take its connection.
constexpr int kConnectTimeLimitMs = 500;

bool sameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// A connection to the copy that holds the name, or -1 when it does not take one within
// the time limit or runs as another user.
int connectToFirstCopy(const sockaddr_un& sa, socklen_t len) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    for (int waitedMs = 0;; waitedMs += 10) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), len) == 0) break;
        // EAGAIN: the holder's queue of connections is full; it may yet take one.
        if ((errno != EAGAIN && errno != EINTR) || waitedMs >= kConnectTimeLimitMs) {
            ::close(fd);
            return -1;
        }
        ::usleep(10000);
    }
    if (!sameUser(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

InstanceLock::InstanceLock(const std::string& executableName) {
    const std::string address = "vxnl48-instance/" + std::to_string(::getuid()) + "/" + executableName;
    sockaddr_un sa;
    const socklen_t len = fillAddress(address, sa);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;  // no lock to be had: run as the first copy
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), len) == 0 && ::listen(fd, 4) == 0) {
        fd_ = fd;
        return;
    }
    const bool inUse = errno == EADDRINUSE;
    ::close(fd);
    if (inUse) firstCopy_ = connectToFirstCopy(sa, len);
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
    if (firstCopy_ >= 0) ::close(firstCopy_);
}

bool InstanceLock::takeRaiseRequest() {
    const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return false;
    bool ok = sameUser(c);
    if (ok) {
        // The request is sent in one write right after connecting; wait for it briefly.
        timeval tv{0, 200000};
        ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buf[sizeof kRaise] = {};
        const ssize_t got = ::recv(c, buf, sizeof kRaise - 1, MSG_WAITALL);
        ok = got == static_cast<ssize_t>(sizeof kRaise - 1) && std::memcmp(buf, kRaise, got) == 0;
    }
    ::close(c);
    return ok;
}

bool InstanceLock::askFirstCopyToRaise() {
    if (firstCopy_ < 0) return false;
    const bool ok =
        ::send(firstCopy_, kRaise, sizeof kRaise - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof kRaise - 1);
    ::close(firstCopy_);
    firstCopy_ = -1;
    return ok;
}

}  // namespace platform
