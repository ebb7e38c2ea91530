/*
 * Reads port names from the registry, and their descriptions from the device classes of SetupAPI.
 * The two functions work independently and share no state, but both key on the port's name and
 * pass it through isSafeDeviceName, so their results can be matched by name. Failures are not
 * reported: a source that cannot be opened gives an empty result, and an entry that cannot be read
 * is skipped.
 */
#include <windows.h>
// after windows.h
#include <setupapi.h>

#include <string>

#include "serial_port_names.h"

namespace platform {

std::vector<std::string> listSerialPortNames(const std::string&) {
    std::vector<std::string> names;
    HKEY key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    // Stays 0 when the query below fails, so the loop does not run.
    DWORD count = 0;
    ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                       nullptr);
    for (DWORD i = 0; i < count; ++i) {
        wchar_t valueName[256];
        // Both sizes are overwritten by the call with what it returned, so they are set anew for
        // each value; nameSize counts characters, dataSize bytes.
        DWORD nameSize = 256, type = 0;
        std::uint8_t data[256];
        DWORD dataSize = sizeof data;
        // A value that cannot be read whole gives no entry.
        if (::RegEnumValueW(key, i, valueName, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) continue;
        const std::string name = serialPortNameFromRegistryData(data, dataSize);
        if (isSafeDeviceName(name)) names.push_back(name);
    }
    ::RegCloseKey(key);
    return names;
}

namespace {

// The class of serial and parallel ports.
constexpr GUID kPortsClass = {0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

std::string utf8(const wchar_t* text) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The length includes the terminating zero: 0 means failure and 1 an empty text. The
    // terminator is written into the string too, then popped.
    if (n <= 1) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.pop_back();
    return out;
}

}  // namespace

std::map<std::string, std::string> serialPortDescriptions(const std::string&) {
    std::map<std::string, std::string> descriptions;
    const HDEVINFO set = ::SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return descriptions;
    SP_DEVINFO_DATA device{};
    // SetupAPI refuses the structure unless its size is filled in first.
    device.cbSize = sizeof device;
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        // The port's name is a value of the device's own key; its friendly name, a property.
        const HKEY key = ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        // This call reports failure as INVALID_HANDLE_VALUE, not as null.
        if (key == INVALID_HANDLE_VALUE) continue;
        wchar_t port[64] = {};
        // One character less than the buffer holds (126 of 128 bytes): registry text may come
        // without a terminator, and the zeroed last unit then ends it.
        DWORD size = sizeof port - sizeof(wchar_t), type = 0;
        const bool named = ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(port), &size) ==
                               ERROR_SUCCESS &&
                           type == REG_SZ;
        ::RegCloseKey(key);
        if (!named) continue;
        const std::string name = utf8(port);
        wchar_t friendly[256] = {};
        // The device description stands in when there is no friendly name; a device with neither
        // gets no entry.
        if (!::SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, nullptr,
                                                 reinterpret_cast<BYTE*>(friendly), sizeof friendly - sizeof(wchar_t),
                                                 nullptr) &&
            !::SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_DEVICEDESC, nullptr,
                                                 reinterpret_cast<BYTE*>(friendly), sizeof friendly - sizeof(wchar_t),
                                                 nullptr))
            continue;
        std::string d = cleanPortDescription(utf8(friendly), name);
        if (isSafeDeviceName(name) && !d.empty()) descriptions[name] = std::move(d);
    }
    ::SetupDiDestroyDeviceInfoList(set);
    return descriptions;
}

}  // namespace platform
