// The local time of a moment, as the system's time zone has it.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

inline std::tm localTime(std::int64_t secondsSinceEpoch) {
    const std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm out{};
#ifdef _WIN32
    ::localtime_s(&out, &t);
#else
    ::localtime_r(&t, &out);
#endif
    return out;
}

}  // namespace platform
