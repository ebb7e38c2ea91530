// What the command line asks for, read from its words alone: nothing is opened, run or
// printed here.
#pragma once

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
        ListPorts,  // --list-ports
        Macros,     // --macros FILE: the window, with the macros of FILE
        Window,     // nothing more: the window
    };
    Kind kind = Kind::Usage;
    // --trace FILE, before the rest: where the trace goes (platform/trace.h). Kept with
    // any kind but Usage.
    std::optional<std::string> traceFile;
    bool passwordFromStdin = false;  // Search
    std::string target;              // Tcp: the address; Serial: the port; Macros: the file
    platform::SerialSettings line;   // Serial
    platform::ModemOutputs outputs;  // Serial
};

// The words after the program's name.
CommandLine parseCommandLine(const std::vector<std::string>& words);

}  // namespace app
