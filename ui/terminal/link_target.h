// What a terminal opens: a device's address over TCP, or a serial port with its line. The
// main window makes the target from its choice when it makes the terminal; from there on
// only the target travels, and each kind is a type of its own (a kind to come is a new
// type, never a number that falls into another kind's branch).
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "link/tcp_link.h"
#include "platform/serial_settings.h"
#include "platform/utf.h"

namespace ui {

struct TcpTarget {
    std::u16string address;
    std::uint16_t port = 0;
};
// The line chosen, kept for every window, and the last line a port took (where a refused
// choice returns): both the main window's, which outlives its terminals.
struct SerialTarget {
    std::string port;
    std::string deviceDir;  // where the system keeps its ports
    platform::SerialSettings* line = nullptr;
    platform::SerialSettings* lineThatWorked = nullptr;
};
// An address the user gave (a host name, an IPv4 or IPv6 address) and its port, raw,
// telnet or RFC 2217 (link/tcp_link.h).
struct NetworkTarget {
    std::string host;
    std::uint16_t port = 0;
    links::Telnet telnet = links::Telnet::None;
};
using LinkTarget = std::variant<TcpTarget, SerialTarget, NetworkTarget>;

// The device's address or the port's name (a given address with its port).
inline std::u16string deviceOf(const LinkTarget& target) {
    if (const auto* tcp = std::get_if<TcpTarget>(&target)) return tcp->address;
    if (const auto* net = std::get_if<NetworkTarget>(&target)) {
        const bool v6 = net->host.find(':') != std::string::npos;
        return platform::utf8ToUtf16((v6 ? "[" + net->host + "]" : net->host) + ":" + std::to_string(net->port));
    }
    return platform::utf8ToUtf16(std::get<SerialTarget>(target).port);
}

}  // namespace ui
