#include "command_line_options.h"

#include <algorithm>
#include <cstdint>

#include "platform/utf.h"

namespace app {
namespace {

std::optional<bool> onOrOff(const std::string& value) {
    if (value == "on") return true;
    if (value == "off") return false;
    return std::nullopt;
}

// A port number, 1 to 65535.
std::optional<std::uint16_t> portNumber(const std::string& text) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const long n = std::stol(text);
    if (n < 1 || n > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(n);
}

// HOST:PORT, or [IPV6]:PORT, into `c`.
bool readHostAndPort(const std::string& text, CommandLine& c) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string host = text.substr(0, colon);
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        return false;  // an IPv6 address goes in brackets
    }
    for (unsigned char ch : host)
        if (ch <= ' ' || ch == 0x7F) return false;
    const auto port = portNumber(text.substr(colon + 1));
    if (!port) return false;
    c.target = host;
    c.port = *port;
    return true;
}

// The options after --serial NAME (the line's, when `line`), --tcp ADDRESS or --connect
// HOST:PORT (--telnet or --rfc2217 there): each at most once, in any order, into `c`.
// --pty, or --serve PORT with --listen ADDRESS and --rfc2217, serve the link to other
// programs.
bool readLinkOptions(const std::vector<std::string>& words, std::size_t from, CommandLine& c, bool line,
                     bool connect = false) {
    std::vector<std::string> seen;
    std::optional<std::string> listen;
    bool comPort = false;
    for (std::size_t i = from; i < words.size(); i += 2) {
        const std::string& option = words[i];
        if (std::find(seen.begin(), seen.end(), option) != seen.end()) return false;
        seen.push_back(option);
        if (connect && (option == "--telnet" || option == "--rfc2217") && c.speaks == CommandLine::Speaks::Raw &&
            !c.serve) {
            // Before --serve, what the connection speaks; after it, what the server does.
            c.speaks = option == "--telnet" ? CommandLine::Speaks::Telnet : CommandLine::Speaks::ComPort;
            seen.pop_back();
            --i;
            continue;
        }
        if (option == "--pty" || option == "--rfc2217") {
            if (option == "--pty") {
                if (c.serve) return false;
                c.serve = CommandLine::Serve{};
            } else {
                comPort = true;
            }
            --i;  // no value
            continue;
        }
        if (i + 1 >= words.size()) return false;
        const std::string& value = words[i + 1];
        if (option == "--serve") {
            const auto port = portNumber(value);
            if (!port || c.serve) return false;
            c.serve = CommandLine::Serve{CommandLine::Serve::Kind::Raw, *port, {}};
            continue;
        }
        if (option == "--send-file" || option == "--receive-files" || option == "--protocol") {
            if (value.empty()) return false;
            if (!c.transfer) c.transfer = CommandLine::Transfer{};
            CommandLine::Transfer& t = *c.transfer;
            if (option == "--protocol") {
                if (value != "xmodem" && value != "xmodem1k" && value != "ymodem" && value != "zmodem") return false;
                t.protocol = value;
            } else if (option == "--send-file") {
                seen.pop_back();  // once for each file
                t.files.push_back(value);
            } else {
                t.send = false;
                t.folder = value;
            }
            continue;
        }
        if (option == "--listen") {
            if (value.empty()) return false;
            listen = value;
            continue;
        }
        if (!line) return false;
        if (option == "--baud") {
            const auto speed = platform::parseSpeed(platform::utf8ToUtf16(value));
            if (!speed) return false;
            c.line.baud = *speed;
        } else if (option == "--framing") {
            const auto framed = platform::parseFraming(value, c.line);
            if (!framed) return false;
            c.line = *framed;
        } else if (option == "--flow") {
            const auto flow = platform::parseFlow(value);
            if (!flow) return false;
            c.line.flow = *flow;
        } else if (option == "--dtr" || option == "--rts") {
            const std::optional<bool> on = onOrOff(value);
            if (!on) return false;
            (option == "--dtr" ? c.outputs.dtr : c.outputs.rts) = on;
        } else {
            return false;
        }
    }
    // A transfer: by one protocol, either way, and not while serving; one file at a time
    // unless the protocol carries names.
    if (c.transfer) {
        const CommandLine::Transfer& t = *c.transfer;
        if (t.protocol.empty() || c.serve || (t.send && t.files.empty()) || (!t.send && !t.files.empty())) return false;
        if (t.files.size() > 1 && t.protocol != "ymodem" && t.protocol != "zmodem") return false;
    }
    // --listen and --rfc2217 belong to --serve.
    const bool served = c.serve && c.serve->kind == CommandLine::Serve::Kind::Raw;
    if ((listen || comPort) && !served) return false;
    if (served) {
        c.serve->listen = listen.value_or("");
        if (comPort) c.serve->kind = CommandLine::Serve::Kind::ComPort;
    }
    // With RTS/CTS flow control the driver holds RTS.
    return !(c.outputs.rts && c.line.flow == platform::FlowControl::RtsCts);
}

// Whether `text` has a form of an IPv4 address (as the system reads one: one to four
// numbers, decimal, octal with 0 or hexadecimal with 0x, the last filling what the others
// leave). Which of them may be a device's is the link's to say.
bool isIpv4Form(const std::string& text) {
    std::vector<std::uint64_t> parts;
    std::size_t i = 0;
    for (;;) {
        int base = 10;
        if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            base = 16;
            i += 2;
        } else if (i < text.size() && text[i] == '0') {
            base = 8;
        }
        std::uint64_t value = 0;
        std::size_t digits = 0;
        for (; i < text.size() && text[i] != '.'; ++i, ++digits) {
            const char c = text[i];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : 99;
            if (d >= base) return false;
            value = value * base + d;
            if (value > 0xFFFFFFFFu) return false;
        }
        if (digits == 0 && base != 8) return false;
        parts.push_back(value);
        if (i == text.size()) break;
        if (++i == text.size() || parts.size() == 4) return false;  // a dot last, or a fifth part
    }
    for (std::size_t k = 0; k + 1 < parts.size(); ++k)
        if (parts[k] > 255) return false;
    const std::uint64_t last = 0xFFFFFFFFu >> (8 * (parts.size() - 1));
    return parts.back() <= last;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& all) {
    using Kind = CommandLine::Kind;
    CommandLine c;
    std::vector<std::string> words = all;
    if (!words.empty() && words[0] == "--trace") {
        if (words.size() < 2 || words[1].empty()) return c;
        c.traceFile = words[1];
        words.erase(words.begin(), words.begin() + 2);
    }
    const std::size_t n = words.size();
    const std::string first = n > 0 ? words[0] : std::string();
    if (n == 0) {
        c.kind = Kind::Window;
    } else if (first == "--help" && n == 1) {
        c.kind = Kind::Help;
    } else if (first == "--version" && n == 1) {
        c.kind = Kind::Version;
    } else if (first == "--search" && (n == 1 || (n == 2 && words[1] == "--password-stdin"))) {
        c.kind = Kind::Search;
        c.passwordFromStdin = n == 2;
    } else if (first == "--tcp" && n >= 2 && isIpv4Form(words[1])) {
        c.target = words[1];
        if (readLinkOptions(words, 2, c, false)) c.kind = Kind::Tcp;
    } else if (first == "--serial" && n >= 2) {
        c.target = words[1];
        if (readLinkOptions(words, 2, c, true)) c.kind = Kind::Serial;
    } else if (first == "--connect" && n >= 2) {
        if (readHostAndPort(words[1], c) && readLinkOptions(words, 2, c, false, true)) c.kind = Kind::Connect;
    } else if (first == "--list-ports" && n == 1) {
        c.kind = Kind::ListPorts;
    } else if (first == "--macros" && n == 2) {
        c.kind = Kind::Macros;
        c.target = words[1];
    }
    if (c.kind == Kind::Usage) c = CommandLine{};
    return c;
}

}  // namespace app
