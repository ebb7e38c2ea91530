// Helpers for the link tests: a TCP peer on loopback and a device side on a
// pseudo-terminal (and, from recording_window.h, a window that records chunks).
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/recording_window.h"

namespace testing_support {

// A TCP listener on 127.0.0.1 that accepts one connection. With `bufferBytes` its socket
// buffers are that small, so that a stream backs up soon.
class LoopbackPeer {
  public:
    // On 127.0.0.1, or another loopback address (`lastByte` of 127.0.0.x).
    explicit LoopbackPeer(std::uint16_t port, int bufferBytes = 0, int lastByte = 1) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (bufferBytes > 0) {
            ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
            ::setsockopt(listener_, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
        }
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl((127u << 24) | unsigned(lastByte));
        ::bind(listener_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ::listen(listener_, 1);
    }
    ~LoopbackPeer() {
        if (conn_ >= 0) ::close(conn_);
        ::close(listener_);
    }
    // Waits for the link's connection; false when none came.
    bool accept() { return (conn_ = ::accept(listener_, nullptr, nullptr)) >= 0; }
    // Reads what arrives within `ms` after the last byte.
    std::string readFor(int ms) {
        std::string got;
        char buf[4096];
        pollfd p{conn_, POLLIN, 0};
        while (::poll(&p, 1, ms) > 0) {
            const ssize_t n = ::recv(conn_, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, n);
        }
        return got;
    }
    // At most `max` bytes, waiting up to `ms` for the first: a device that reads slowly.
    std::string readSome(std::size_t max, int ms) {
        std::string got(max, '\0');
        pollfd p{conn_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return {};
        const ssize_t n = ::recv(conn_, got.data(), max, 0);
        got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return got;
    }
    // False once the connection has ended.
    bool send(const std::string& bytes) { return ::send(conn_, bytes.data(), bytes.size(), MSG_NOSIGNAL) > 0; }
    void close() {
        ::close(conn_);
        conn_ = -1;
    }
    // Ends the connection with a reset instead of an orderly close.
    void reset() {
        linger l{1, 0};
        ::setsockopt(conn_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        close();
    }
    // True when the link has ended its side and nothing more waits to be read.
    bool atEnd() {
        char byte;
        return ::recv(conn_, &byte, 1, MSG_DONTWAIT) == 0;
    }

  private:
    int listener_ = -1, conn_ = -1;
};

// A pseudo-terminal: the port is its slave side (/dev/pts/N), the device its master side.
class PtyDevice {
  public:
    PtyDevice() {
        char name[64];
        ::openpty(&master_, &slave_, name, nullptr, nullptr);
        path_ = name;
        ::close(slave_);  // the link opens the port itself
        slave_ = -1;
    }
    ~PtyDevice() { vanish(); }
    std::string portName() const { return path_.substr(path_.rfind('/') + 1); }
    // Where the serial link finds the port.
    std::string directory() const { return "/dev/pts"; }
    std::string path() const { return path_; }
    int master() const { return master_; }
    std::string readFor(int ms) {
        std::string got;
        char buf[4096];
        pollfd p{master_, POLLIN, 0};
        while (::poll(&p, 1, ms) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, n);
        }
        return got;
    }
    // At most `max` bytes, waiting up to `ms` for the first: a device that reads slowly.
    std::string readSome(std::size_t max, int ms) {
        std::string got(max, '\0');
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0 || !(p.revents & POLLIN)) return {};
        const ssize_t n = ::read(master_, got.data(), max);
        got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return got;
    }
    void write(const std::string& bytes) { [[maybe_unused]] auto n = ::write(master_, bytes.data(), bytes.size()); }
    void vanish() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

  private:
    int master_ = -1, slave_ = -1;
    std::string path_;
};

// The test's own namespace has its loopback interface up.
inline bool bringLoopbackUp() { return std::system("ip link set lo up") == 0; }

// An address where connection attempts get no answer: 198.51.100.9 behind a link of the
// test's namespace, with a fixed hardware address that nothing on the far end answers to.
// False where the test cannot make one.
inline bool makeSilentAddress() {
    return std::system(
               "ip link add vh type veth peer name vp && "
               "ip link set vh up && ip link set vp up && "
               "ip addr add 198.51.100.1/24 dev vh && "
               "ip neigh add 198.51.100.9 lladdr 02:00:00:00:00:99 dev vh nud permanent") == 0;
}

// The process's open descriptors, to see that nothing of a link stays open.
inline int openDescriptors() {
    int n = 0;
    for (int fd = 0; fd < 1024; ++fd) n += ::fcntl(fd, F_GETFD) != -1;
    return n;
}

}  // namespace testing_support
