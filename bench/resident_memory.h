// What the process holds in memory (resident; the working set on Windows), in bytes: for
// the benchmarks' figures and the tests that bound the memory a window uses.
#pragma once

#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <psapi.h>
#else
#include <cstdio>
#endif

namespace bench {

inline long long residentBytes() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS c{};
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &c, sizeof c);
    return static_cast<long long>(c.WorkingSetSize);
#else
    FILE* f = std::fopen("/proc/self/status", "r");
    char line[256];
    long kb = -1;
    while (f && std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    if (f) std::fclose(f);
    return kb * 1024LL;
#endif
}

}  // namespace bench
