#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

namespace platform {

FailureReason reasonOf(int code) {
    switch (code) {
        case 0:
            return FailureReason::None;
        case EACCES:
        case EPERM:
            return FailureReason::AccessDenied;
        case EBUSY:
        case EWOULDBLOCK:  // a lock held (flock), the same as EAGAIN here
            return FailureReason::InUse;
        case ENOENT:
        case ENXIO:
        case ENOTDIR:
            return FailureReason::NotFound;
        case ENODEV:
        case ENOTTY:
            return FailureReason::NotAPort;
        case ENOSPC:
        case EDQUOT:
            return FailureReason::DiskFull;
        default:
            return FailureReason::Other;
    }
}

std::string systemText(int code) {
    char buffer[256];
    // The GNU strerror_r: returns the text, which may or may not be in `buffer`.
    return ::strerror_r(code, buffer, sizeof buffer);
}

}  // namespace platform
