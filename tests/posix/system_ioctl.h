// For a stand-in of ioctl(): the system's own, found past the stand-in, to pass a call on.
#pragma once

#include <dlfcn.h>

namespace testing_support {

inline int systemIoctl(int fd, unsigned long request, void* argument) {
    using Real = int (*)(int, unsigned long, ...);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "ioctl"));
    return real(fd, request, argument);
}

}  // namespace testing_support
