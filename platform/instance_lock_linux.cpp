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

}  // namespace

InstanceLock::InstanceLock(const std::string& executableName)
    : address_("vxnl48-instance/" + std::to_string(::getuid()) + "/" + executableName) {
    sockaddr_un sa;
    const socklen_t len = fillAddress(address_, sa);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;  // no lock to be had: run as the first copy
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), len) == 0 && ::listen(fd, 4) == 0) {
        fd_ = fd;
        return;
    }
    held_ = errno == EADDRINUSE;
    ::close(fd);
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool InstanceLock::takeRaiseRequest() {
    const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return false;
    ucred cred{};
    socklen_t len = sizeof cred;
    bool ok = ::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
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
    sockaddr_un sa;
    const socklen_t len = fillAddress(address_, sa);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), len) == 0 &&
                    ::send(fd, kRaise, sizeof kRaise - 1, MSG_NOSIGNAL) ==
                        static_cast<ssize_t>(sizeof kRaise - 1);
    ::close(fd);
    return ok;
}

}  // namespace platform
