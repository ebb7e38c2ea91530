// Why a call of the system failed, from its own code (errno here, GetLastError under
// Windows): the common reasons a user can act on, and the system's own text for the rest.
#pragma once

#include <string>

namespace platform {

enum class FailureReason {
    None,          // no code: the failure was the program's own finding
    AccessDenied,  // no permission
    InUse,         // held by another program
    NotFound,      // no such file, folder or port
    NotAPort,      // there, but no serial port
    DiskFull,
    Other,  // the system's text says it
};

FailureReason reasonOf(int systemCode);
// The system's own text of the code, in UTF-8.
std::string systemText(int systemCode);

}  // namespace platform
