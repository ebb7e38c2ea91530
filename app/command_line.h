// The options that run without a window: --search, --tcp, --serial, --list-ports and
// --version. The same on every system; on Windows they make up the console program.
#pragma once

#include <string_view>

namespace app {

// Runs the option that argv names; returns the process exit status (2 for a usage error).
int runCommandLine(int argc, char** argv);

// Whether argv asks for the window with a macro file (--macros FILE), and the file.
inline bool opensWindowWithMacros(int argc, char** argv) {
    return argc == 3 && std::string_view(argv[1]) == "--macros";
}

}  // namespace app
