// The TCP link: the terminal's data channel to port 5000 of a device.
//
// openTcpLink connects within 3000 ms. A send converts the text to the locale's character
// set and queues it, with nothing added; a writer thread of the link puts it on the
// connection, so a device that reads slowly or not at all never holds up the caller. One
// receive thread (tcpReceiveLoop) reads chunks of at most 2048 bytes and hands each to the
// window through the receive hand-off, exactly as read; while the window lags more than
// a megabyte behind it stops reading, and TCP's own flow control holds the device back.
//
// When the device ends the connection (or a receive fails), the receive thread shuts the
// connection down and ends: the link counts as closed from then on, and a write still
// pending fails and is reported. A reset or a failed receive is also reported as the
// device lost; an orderly end is not. Only closeTcpLink, on the owner's thread, closes the
// socket, after both threads have ended.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/tcp_socket.h"
#include "receive_handoff.h"
#include "thread_mark.h"

namespace links {

constexpr std::uint16_t kTcpPort = 5000;
constexpr int kConnectTimeoutMs = 3000;

// Results of openTcpLink: those of platform::tcpConnect (kTcpConnected, kTcpRefused,
// kTcpTimedOut after 3000 ms, ...), and kTcpFailed for an address that is not a device's.
using platform::kTcpConnected;
using platform::kTcpFailed;
using platform::kTcpRefused;
using platform::kTcpTimedOut;

int openTcpLink(std::u16string_view addressText, std::uint16_t port = kTcpPort);
// Queues the text to go out. 0 when it was queued, -1 when no link is open (it never
// opened, the device ended it, or an earlier send failed). A failure of the queued write
// comes later, as the window's postSendFailed.
int sendTcpText(LinkWindow& window, std::u16string_view text);
int sendTcpBytes(LinkWindow& window, std::string bytes);
// The receive thread's procedure: runs while the mark is set and the connection lasts.
void tcpReceiveLoop(LinkWindow& window, const ThreadMark& mark);
// Clears the receive thread's mark, ends a pending receive and a pending send, joins both
// threads and closes the socket. Safe to call again: a closed link is left alone.
void closeTcpLink(ThreadMark& receiver);
// Half-closes the connection once nothing is pending: the device sees the end of what was
// sent, and its replies still come until it ends its side. Always true.
bool endTcpSending();
bool tcpLinkOpen();
// Bytes queued and not yet handed to the connection.
std::size_t tcpSendPending();

}  // namespace links
