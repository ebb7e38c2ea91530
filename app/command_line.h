// The options that run without a window: --search, --tcp, --serial, --list-ports and
// --version. The same on every system; on Windows they make up the console program.
#pragma once

namespace app {

// Runs the option that argv names; returns the process exit status (2 for a usage error).
int runCommandLine(int argc, char** argv);

}  // namespace app
