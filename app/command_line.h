// The options that run without a window: --search, --tcp, --serial, --list-ports and
// --version. The same on every system; on Windows they make up the console program.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "command_line_options.h"

namespace app {

// The words of the command line after the program's name, in UTF-8: argv's on Linux; on
// Windows the system's wide command line (argv is in the ANSI code page there, which has
// no room for every name of a file).
std::vector<std::string> commandWords(int argc, char** argv);

// Runs the option that argv names; returns the process exit status (2 for a usage error).
int runCommandLine(int argc, char** argv);

// Starts the trace that --trace FILE, or else VX_TRACE=FILE, asks for. When it cannot be
// written, the message to show (the program goes on without it); none otherwise.
std::optional<std::u16string> startAskedTrace(const CommandLine& command);

}  // namespace app
