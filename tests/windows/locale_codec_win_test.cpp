// Text in the ANSI code page. Run with a Japanese locale (code page 932, Shift_JIS), so
// that characters of two bytes can be split between received chunks.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/locale_codec.h"

TEST(LocaleCodecWin, ShiftJisGoesOutAndComesBackInAnyPieces) {
    if (::GetACP() != 932) GTEST_SKIP() << "needs code page 932";
    const std::string bytes =
        "a\x93\xFA\x96\x7B"
        "b";  // a 日本 b
    EXPECT_EQ(platform::encodeToLocale(u"a日本b"), bytes);
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        platform::LocaleDecoder decoder;
        std::u16string text;
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        decoder.decode(data, cut, text);
        decoder.decode(data + cut, bytes.size() - cut, text);
        EXPECT_EQ(text, u"a日本b") << "cut after " << cut << " bytes";
    }
}

TEST(LocaleCodecWin, ACharacterWithoutAMappingBecomesTheDefaultCharacter) {
    EXPECT_EQ(platform::encodeToLocale(u"x\U0001F600y").front(), 'x');
    EXPECT_EQ(platform::encodeToLocale(u"x\U0001F600y").back(), 'y');
    EXPECT_EQ(platform::encodeToLocale(u""), "");
}
