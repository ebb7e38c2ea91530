// What the system calls each port, from SetupAPI: a port device written into the
// registry's device tree as a driver would leave it, then read back as the port box does.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/serial_port_names.h"

namespace {

const wchar_t kInstance[] = L"SYSTEM\\CurrentControlSet\\Enum\\VXTEST\\PORTS\\1";

void setText(HKEY key, const wchar_t* name, const std::wstring& value) {
    ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// A present device of the ports class, its friendly name and, in its own key, its port's name.
class RegisteredPort {
  public:
    RegisteredPort(const std::wstring& port, const std::wstring& friendlyName) {
        HKEY key;
        if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kInstance, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return;
        setText(key, L"ClassGUID", L"{4d36e978-e325-11ce-bfc1-08002be10318}");
        setText(key, L"Class", L"Ports");
        setText(key, L"FriendlyName", friendlyName);
        setText(key, L"DeviceDesc", L"USB Serial Device");
        HKEY parameters;
        if (::RegCreateKeyExW(key, L"Device Parameters", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &parameters,
                              nullptr) == ERROR_SUCCESS) {
            setText(parameters, L"PortName", port);
            ::RegCloseKey(parameters);
            made_ = true;
        }
        ::RegCloseKey(key);
    }
    ~RegisteredPort() { ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Enum\\VXTEST"); }
    bool made() const { return made_; }

  private:
    bool made_ = false;
};

}  // namespace

TEST(PortDescriptions, TheFriendlyNameOfEachPresentPortWithoutItsPortName) {
    RegisteredPort port(L"COM7", L"USB Serial Device (COM7)");
    ASSERT_TRUE(port.made());
    const auto descriptions = platform::serialPortDescriptions();
    const auto it = descriptions.find("COM7");
    ASSERT_NE(it, descriptions.end());
    EXPECT_EQ(it->second, "USB Serial Device");
}
