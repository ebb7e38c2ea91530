// What the command line asks for, read from its words alone: nothing is opened, run or
// printed here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/serial_port.h"
#include "platform/serial_settings.h"

namespace app {

struct CommandLine {
    enum class Kind {
        Usage,      // words that ask for nothing this program does
        Help,       // --help
        Version,    // --version
        Search,     // --search [--password-stdin]
        Tcp,        // --tcp ADDRESS
        Serial,     // --serial NAME [line options]
        Connect,    // --connect HOST:PORT [--telnet|--rfc2217]
        ListPorts,  // --list-ports
        Macros,     // --macros FILE: the window, with the macros of FILE
        Window,     // nothing more: the window
    };
    Kind kind = Kind::Usage;
    // --trace FILE, before the rest: where the trace goes (platform/trace.h). Kept with
    // any kind but Usage.
    std::optional<std::string> traceFile;
    bool passwordFromStdin = false;  // Search
    std::string target;              // Tcp: the address; Serial: the port; Macros: the file; Connect: the host
    std::uint16_t port = 0;          // Connect
    enum class Speaks { Raw, Telnet, ComPort } speaks = Speaks::Raw;  // Connect
    platform::SerialSettings line;                                    // Serial
    platform::ModemOutputs outputs;                                   // Serial
    // Tcp, Serial: the link served to other programs instead of standard input and output.
    struct Serve {
        enum class Kind { PseudoTerminal, Raw, ComPort } kind = Kind::PseudoTerminal;
        std::uint16_t port = 0;
        std::string listen;  // empty: 127.0.0.1
    };
    std::optional<Serve> serve;
    // Tcp, Serial: files sent (--send-file, once or more) or received (--receive-files:
    // a folder, for XMODEM the file) by a protocol (--protocol) instead of standard input
    // and output.
    struct Transfer {
        bool send = true;
        std::string protocol;            // xmodem, xmodem1k, ymodem or zmodem
        std::vector<std::string> files;  // send
        std::string folder;              // receive
    };
    std::optional<Transfer> transfer;
};

// The words after the program's name.
CommandLine parseCommandLine(const std::vector<std::string>& words);

}  // namespace app
