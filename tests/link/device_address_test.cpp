// Which address texts name a device the TCP link may connect to.
#include "link/device_address.h"

#include <gtest/gtest.h>

using links::parseDeviceAddress;

TEST(DeviceAddress, OnlyPlainDottedQuadsOfADeviceAreTaken) {
    const struct {
        const char* text;
        bool taken;
        platform::Ipv4 address;
    } cases[] = {
        {"192.0.2.10", true, {192, 0, 2, 10}},
        {"10.0.0.5", true, {10, 0, 0, 5}},
        {"127.0.0.1", true, {127, 0, 0, 1}},
        {"1.0.0.0", true, {1, 0, 0, 0}},
        {"223.255.255.254", true, {223, 255, 255, 254}},
        {"192.168.1.255", true, {192, 168, 1, 255}},  // a subnet's broadcast is not known here
        {"0.0.0.0", false, {}},                       // a row from a reply without an address
        {"0.1.2.3", false, {}},
        {"255.255.255.255", false, {}},
        {"224.0.0.1", false, {}},
        {"239.255.255.250", false, {}},
        {"127.1", false, {}},
        {"0177.0.0.1", false, {}},
        {"0x7f000001", false, {}},
        {"2130706433", false, {}},
        {"01.2.3.4", false, {}},
        {"1.2.3.256", false, {}},
        {"1.2.3.4.", false, {}},
        {"1.2.3", false, {}},
        {"1..2.3", false, {}},
        {" 1.2.3.4", false, {}},
        {"1.2.3.4 ", false, {}},
        {"+1.2.3.4", false, {}},
        {"1.2.3.0004", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        platform::Ipv4 address{};
        EXPECT_EQ(parseDeviceAddress(c.text, address), c.taken) << c.text;
        // After a refusal the address is left unchecked, so callers must go by the return value.
        if (c.taken) {
            EXPECT_EQ(address, c.address) << c.text;
        }
    }
}
