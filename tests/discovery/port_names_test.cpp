// A serial port's name as the registry's value data gives it.
#include <gtest/gtest.h>

#include <string>

#include "platform/serial_port_names.h"

TEST(PortNames, RegistryDataGivesTheLowByteOfEachUnitUpToAZeroOne) {
    const struct {
        const char* name;
        // Explicit lengths keep the embedded zeros. The literals are split before a digit because
        // "\03" would be read as one octal escape, not as a zero and a '3'.
        std::string data;
        std::string port;
    } cases[] = {
        {"with its terminating zero unit",
         std::string("C\0O\0M\0"
                     "3\0\0\0",
                     10),
         "COM3"},
        {"without it",
         std::string("C\0O\0M\0"
                     "1\0",
                     8),
         "COM1"},
        {"a unit above U+00FF gives its low byte", std::string("C\0\xe9\x30", 4), "C\xe9"},
        {"a unit whose low byte is zero ends the name", std::string("C\0\0\x01X\0", 6), "C"},
        {"an odd size: the last byte counts at an even offset", std::string("C\0O\0M", 5), "COM"},
        {"nothing", std::string(), ""},
    };
    // Bytes at even offsets make the name: five bytes give offsets 0, 2 and 4, hence "COM", and
    // the unit 0x30E9 gives 0xE9.
    for (const auto& c : cases) {
        EXPECT_EQ(platform::serialPortNameFromRegistryData(
                      reinterpret_cast<const std::uint8_t*>(c.data.data()), c.data.size()),
                  c.port)
            << c.name;
    }
}
