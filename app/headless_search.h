// `vxnl48 --search`: one device search without a window, rows printed as IP<TAB>MAC.
#pragma once

#include <string>

namespace app {

// Runs the search with the given password and prints the rows to standard output.
// Returns the process exit status: 0 after a search, 1 when sockets cannot be used
// (the message text then goes to standard error), 2 without a search when the password
// has no form on the wire (a character outside U+0001 to U+00FF among its first eight).
int runHeadlessSearch(const std::u16string& password);

}  // namespace app
