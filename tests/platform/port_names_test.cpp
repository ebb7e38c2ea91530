// A serial port's name as the registry's value data gives it.
#include <gtest/gtest.h>

#include <string>

#include "platform/serial_port_names.h"

// Checks how a port's name is taken from raw registry bytes, how the text that describes a port is
// tidied, and how the two are joined into a label and parted again. The first two checks walk
// tables of cases, and a failure prints the row's own name or text. No port or registry is needed,
// since the functions are handed the bytes and strings directly.
TEST(PortNames, RegistryDataGivesTheLowByteOfEachUnitUpToAZeroOne) {
    const struct {
        const char* name;
        // Each row with data gives its length because the data holds zero bytes, at which a string
        // built from the bare literal would stop. Two literals are split before a digit because \0
        // followed by 3 would read as the single octal escape \03.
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
    for (const auto& c : cases) {
        EXPECT_EQ(platform::serialPortNameFromRegistryData(reinterpret_cast<const std::uint8_t*>(c.data.data()),
                                                           c.data.size()),
                  c.port)
            << c.name;
    }
}

TEST(PortNames, DescriptionsAreOneCleanLineAndLabelsGiveTheNameBack) {
    const struct {
        const char* text;
        std::string description;
    } cases[] = {
        {"USB Serial Device (COM3)", "USB Serial Device"},  // a friendly name's ending goes
        {"Communications Port  (COM3) ", "Communications Port"},
        {"USB Serial Device (COM4)", "USB Serial Device (COM4)"},  // another port's stays
        {"  two\r\nlines\t here  ", "two lines here"},
        {"COM3", ""},  // nothing beyond the name
        {"", ""},
        {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e USB", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e USB"},
        // Line and paragraph separators and C1 controls end no line; bidirectional
        // controls and zero-width characters are dropped.
        {"two\xe2\x80\xa8lines\xe2\x80\xa9here", "two lines here"},
        {"next\xc2\x85line", "next line"},
        {"ttyUSB1 \xe2\x80\xae(warning)", "ttyUSB1 (warning)"},
        {"zero\xe2\x80\x8bwidth\xe2\x80\x8d\xef\xbb\xbf", "zerowidth"},
        {"\xe2\x81\xa6isolate\xe2\x81\xa9 \xc2\xad", "isolate"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::cleanPortDescription(c.text, "COM3"), c.description) << c.text;
    // 64 characters at most, never cut inside one.
    std::string kanji;
    // 70 characters of three bytes each make 210 bytes. The result keeps 64 of them, 192 bytes; a
    // limit of 64 bytes would give 21 characters and a stray byte.
    for (int i = 0; i < 70; ++i) kanji += "\xe6\x97\xa5";
    EXPECT_EQ(platform::cleanPortDescription(kanji, "COM3"), kanji.substr(0, 64 * 3));

    EXPECT_EQ(platform::serialPortLabel("COM3", "USB Serial Device"), "COM3 (USB Serial Device)");
    // Without a description the label is the bare name, with no empty brackets, and such a label
    // gives itself back whole, as ttyS0 does below.
    EXPECT_EQ(platform::serialPortLabel("COM1", ""), "COM1");
    EXPECT_EQ(platform::serialPortNameOfLabel("COM3 (USB Serial Device)"), "COM3");
    EXPECT_EQ(platform::serialPortNameOfLabel("ttyS0"), "ttyS0");
}
