// libFuzzer target: port names as the system could list them. The name check never lets
// a path-changing name through, and the natural order is a strict weak order, so that
// sorting any list of names is safe.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/serial_port_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> names;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            names.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    names.push_back(current);

    for (const auto& n : names) {
        if (platform::isSafeDeviceName(n) && (n.find('/') != std::string::npos || n == "." || n == ".." || n.empty()))
            __builtin_trap();
    }
    for (const auto& a : names) {
        if (platform::serialPortNameLess(a, a)) __builtin_trap();
        for (const auto& b : names)
            if (platform::serialPortNameLess(a, b) && platform::serialPortNameLess(b, a)) __builtin_trap();
    }
    std::sort(names.begin(), names.end(), platform::serialPortNameLess);
    return 0;
}
