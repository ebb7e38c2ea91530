#include <windows.h>

#include "serial_port_names.h"

namespace platform {

std::vector<std::string> listSerialPortNames(const std::string&) {
    std::vector<std::string> names;
    HKEY key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ,
                        &key) != ERROR_SUCCESS)
        return names;
    DWORD count = 0;
    ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr,
                       nullptr, nullptr, nullptr);
    for (DWORD i = 0; i < count; ++i) {
        wchar_t valueName[256];
        DWORD nameSize = 256, type = 0;
        std::uint8_t data[256];
        DWORD dataSize = sizeof data;
        // A value that cannot be read whole gives no entry.
        if (::RegEnumValueW(key, i, valueName, &nameSize, nullptr, &type, data, &dataSize) !=
            ERROR_SUCCESS)
            continue;
        const std::string name = serialPortNameFromRegistryData(data, dataSize);
        if (isSafeDeviceName(name)) names.push_back(name);
    }
    ::RegCloseKey(key);
    return names;
}

}  // namespace platform
