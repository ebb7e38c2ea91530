// One way to open a link of any kind, for the terminal's connection and the command line's
// bridges alike: the link of the endpoint's kind, made for its owner's window and opened.
// A kind of link to come is an endpoint of its own here, and every owner opens it the same
// way.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "link/serial_link.h"
#include "link/tcp_link.h"
#include "platform/serial_settings.h"

namespace links {

struct TcpAddress {
    std::u16string address;
    std::uint16_t port = kTcpPort;
};
struct SerialPortLine {
    std::string port;
    std::string directory;  // where the system keeps its ports
    platform::SerialSettings line;
};
// Any host and port (a name, an IPv4 or IPv6 address), raw, telnet or RFC 2217.
struct NetworkAddress {
    std::string host;
    std::uint16_t port = 0;
    Telnet telnet = Telnet::None;
};
using Endpoint = std::variant<TcpAddress, SerialPortLine, NetworkAddress>;

// The link made, open when `result` is ok (closed otherwise, and may be opened again).
template <class LinkType>
struct Opened {
    std::unique_ptr<LinkType> link;
    LinkResult result;
};

// `made`, when given, learns of the link before it opens: its threads may call the window
// as soon as it does.
using Made = std::function<void(Link&)>;
Opened<TcpLink> openLink(const TcpAddress& endpoint, LinkWindow& window, const Made& made = {});
Opened<SerialLink> openLink(const SerialPortLine& endpoint, LinkWindow& window, const Made& made = {});
Opened<TcpLink> openLink(const NetworkAddress& endpoint, LinkWindow& window, const Made& made = {});
Opened<Link> openLink(const Endpoint& endpoint, LinkWindow& window, const Made& made = {});

// The endpoint as the trace names it ("TCP 192.0.2.10:5000", "serial ttyUSB0 115200 8N1
// no flow control").
std::string endpointName(const TcpAddress& endpoint);
std::string endpointName(const SerialPortLine& endpoint);
std::string endpointName(const NetworkAddress& endpoint);
std::string endpointName(const Endpoint& endpoint);
// Traces how opening the link `name` ended (platform/trace.h), under `area`.
void traceLinkResult(std::string_view area, const std::string& name, const LinkResult& result);

}  // namespace links
