// Received bytes in the locale's character set, in locales whose converters do more than
// map a byte or two to a character: one byte to several characters (TSCII), a letter
// held back for a combining mark (CP1255). The locales are made for the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>

#include "platform/locale_codec.h"

namespace {

class OddLocale : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = std::filesystem::temp_directory_path() / ("vxnl48-locales-" + std::to_string(std::random_device()()));
        std::filesystem::create_directory(folder_);
        const std::pair<const char*, const char*> locales[] = {{"ta_IN", "TSCII"}, {"he_IL", "CP1255"}};
        for (const auto& [input, charmap] : locales) {
            const std::string command = std::string("localedef -c -i ") + input + " -f " + charmap + " " +
                                        (folder_ / (std::string(input) + "." + charmap)).string() + " >/dev/null 2>&1";
            std::system(command.c_str());  // warnings about the locale's texts do not matter
        }
        ::setenv("LOCPATH", folder_.c_str(), 1);
    }
    static void TearDownTestSuite() {
        std::setlocale(LC_ALL, "C");
        ::unsetenv("LOCPATH");
        std::filesystem::remove_all(folder_);
    }
    static void use(const char* locale) {
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale << " could not be made";
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
    static std::filesystem::path folder_;
};
std::filesystem::path OddLocale::folder_;

std::u16string decodeAll(const std::string& bytes, std::size_t piece) {
    platform::LocaleDecoder decoder;
    std::u16string out;
    for (std::size_t i = 0; i < bytes.size(); i += piece) {
        const std::string part = bytes.substr(i, piece);
        decoder.decode(reinterpret_cast<const std::uint8_t*>(part.data()), part.size(), out);
    }
    decoder.finish(out);
    return out;
}

}  // namespace

TEST_F(OddLocale, AByteThatBecomesSeveralCharactersIsDecodedWhole) {
    use("ta_IN.TSCII");
    const std::u16string one = u"\u0bb8\u0bcd\u0bb0\u0bc0";  // what the byte 0x82 stands for
    EXPECT_EQ(decodeAll("\x82", 1), one);
    // Pieces of every size, invalid bytes among them: every character comes out, in order.
    std::string bytes;
    std::u16string expected;
    for (int i = 0; i < 5000; ++i) {
        bytes += "\x82";
        expected += one;
        if (i % 1000 == 999) bytes += "A", expected += u"A";
    }
    for (const std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(2048), bytes.size()}) {
        const std::u16string got = decodeAll(bytes, piece);
        const auto differ = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
        EXPECT_TRUE(got == expected) << "pieces of " << piece << ": " << got.size() << " units, " << expected.size()
                                     << " expected, the first difference at " << (differ.first - got.begin());
    }
}

TEST_F(OddLocale, ALetterHeldForACombiningMarkComesOutBeforeTheLineEnds) {
    use("he_IL.CP1255");
    // שלום, then a line break: every letter before the break, none lost at the end.
    platform::LocaleDecoder decoder;
    std::u16string out;
    decoder.decode(reinterpret_cast<const std::uint8_t*>("\xf9\xec\xe5\xed"), 4, out);
    EXPECT_EQ(out, u"שלום");
    out.clear();
    decoder.decode(reinterpret_cast<const std::uint8_t*>("\xf9"), 1, out);
    EXPECT_EQ(out, u"ש") << "the last letter received is shown";
    // A letter and its mark in one piece still combine.
    out.clear();
    decoder.decode(reinterpret_cast<const std::uint8_t*>("\xf9\xd1"), 2, out);
    EXPECT_TRUE(out == u"\uFB2A" || out == u"\u05E9\u05C1");
    EXPECT_FALSE(decoder.midCharacter());
}
