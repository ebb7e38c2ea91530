// Waiting on several streams at once (sockets, and on Linux also a pseudo-terminal), with a
// waker another thread rings to end the wait; and the listening side of TCP, for the
// bridges that serve a link to other programs. Streams here never block: a read or a write
// takes what it can at once, and a wait says when to come back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tcp_socket.h"

namespace platform {

enum : unsigned { kReadable = 1, kWritable = 2, kHungUp = 4 };

struct Waited {
    std::intptr_t handle;
    unsigned want;     // kReadable and/or kWritable
    unsigned got = 0;  // what the wait found, kHungUp included
};

// Ends a wait of another thread: wake() from any thread; the waiting thread drains it.
class Waker {
  public:
    Waker();
    ~Waker();
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;
    bool ok() const { return read_ != kNoSocket; }
    void wake();
    void drain();
    std::intptr_t handle() const { return read_; }

  private:
    std::intptr_t read_ = kNoSocket, write_ = kNoSocket;
};

// Waits until one of `items` is ready, `waker` rings, or `timeoutMs` has passed (-1: no
// limit). False when the wait itself failed.
bool waitAny(std::vector<Waited>& items, Waker& waker, int timeoutMs);

// What a read or a write of a stream that never blocks returns besides a count.
constexpr long kWouldBlock = -2;
constexpr long kStreamFailed = -1;

// Listens on `address` (IPv4 or IPv6, as numbers; empty: 127.0.0.1) and `port` (0: one the
// system chooses). 0 on success, or the system's code of why not (system_error.h).
int tcpListen(const std::string& address, std::uint16_t port, SocketHandle& listener);
// The port a listening socket holds.
std::uint16_t tcpLocalPort(SocketHandle listener);
// A client that waits, never blocking; kNoSocket when none. `peer` gets its address.
SocketHandle tcpAccept(SocketHandle listener, std::string* peer = nullptr);
// What a client sent: a count, 0 when it ended, kWouldBlock or kStreamFailed.
long tcpReceiveSome(SocketHandle socket, std::uint8_t* buffer, std::size_t size);
// Sends what the system takes at once: a count, kWouldBlock or kStreamFailed.
long tcpSendSome(SocketHandle socket, const char* data, std::size_t size);

}  // namespace platform
