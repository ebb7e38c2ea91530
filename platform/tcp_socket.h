// A TCP connection to a device, as thin as the TCP link needs it. A connection blocks
// once it is made; a send and a receive may wait on it at the same time from two threads,
// and tcpShutdown from a third makes both return.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ipv4_addresses.h"

namespace platform {

using SocketHandle = std::intptr_t;
constexpr SocketHandle kNoSocket = -1;

// Results of tcpConnect. Elsewhere it may also return the code of a failed start-up of the
// system's sockets.
enum : int {
    kTcpConnected = 0,
    kTcpFailed = -1,         // no socket, an immediate failure, a failed wait
    kTcpNoEvent = 5,         // no event object to wait on could be made
    kTcpRefused = 6,         // the attempt completed with an error (refused, unreachable)
    kTcpTimedOut = 258,      // no outcome within the time limit
    kTcpNoSuchHost = 11001,  // the name is not known (tcpConnectHost)
};

// Connects to address:port within timeoutMs. On kTcpConnected, `socket` holds the
// connection; otherwise nothing of the attempt is left open.
int tcpConnect(const Ipv4& address, std::uint16_t port, int timeoutMs, SocketHandle& socket);
// The same to a host by name or address (IPv4 or IPv6), each address it has in turn.
int tcpConnectHost(const std::string& host, std::uint16_t port, int timeoutMs, SocketHandle& socket);
// Sends every byte; false when the connection failed or was shut down.
bool tcpSendAll(SocketHandle socket, const char* data, std::size_t size);
// Waits for bytes: their count, 0 when the peer ended the connection, -1 on failure.
long tcpReceive(SocketHandle socket, std::uint8_t* buffer, std::size_t size);
// Bytes sent that the system still holds for the connection (not yet taken by the peer);
// 0 where the system does not say (the send buffer is kept small there instead).
std::size_t tcpUnsent(SocketHandle socket);
// Ends both directions: a pending receive or send returns at once.
void tcpShutdown(SocketHandle socket);
// Ends the sending direction only, after what was sent (the peer reads its end).
void tcpShutdownSend(SocketHandle socket);
void tcpClose(SocketHandle socket);

}  // namespace platform
