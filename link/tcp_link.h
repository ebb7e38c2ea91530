// The TCP link: the terminal's data channel to port 5000 of a device.
//
// openTcpLink connects within 3000 ms. Text is sent on the caller's thread, converted to
// the locale's character set, with nothing added. One receive thread (tcpReceiveLoop)
// reads chunks of at most 2048 bytes and hands each to the window through the receive
// hand-off. The link closes once: from the window's closing, or from the receive thread
// when the device ends the connection; the two never interleave.
#pragma once

#include <cstdint>
#include <string_view>

#include "receive_handoff.h"
#include "thread_mark.h"

namespace links {

constexpr std::uint16_t kTcpPort = 5000;
constexpr int kConnectTimeoutMs = 3000;

// Results of openTcpLink.
enum : int {
    kTcpConnected = 0,
    kTcpFailed = -1,     // no socket, a bad address, an immediate failure, a failed wait
    kTcpRefused = 6,     // the attempt completed with an error (refused, unreachable)
    kTcpTimedOut = 258,  // no outcome within 3000 ms
};

int openTcpLink(std::u16string_view addressText, std::uint16_t port = kTcpPort);
// 0 when every byte of the converted text was taken by the connection, -1 otherwise
// (also when no link is open). A text of any length goes out whole.
int sendTcpText(std::u16string_view text);
int sendTcpBytes(const void* data, std::size_t size);
// The receive thread's procedure: runs while mark is set and the connection lasts.
void tcpReceiveLoop(LinkWindow& window, const ThreadMark& mark);
// Ends a pending receive without closing the socket, so that the receive thread ends.
void shutdownTcpLink();
void closeTcpLink();
bool tcpLinkOpen();

}  // namespace links
