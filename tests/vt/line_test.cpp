/*
 * Checks what one terminal line shows after text with control sequences is fed to it. Most cases
 * go through drawn, which decodes the input, feeds it to a new vt::Line and has styled write the
 * result as text with its pens in tags, so a case is just two strings. styled also checks that the
 * runs cover the text without gap or overlap, and every test here gets that check through it. The
 * other two tests cover what passes from one line to the next and random input.
 */
#include "vt/line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text.h"

namespace {

using vt_tests::decode;

std::string utf8(const std::u16string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // A surrogate pair becomes one character before it is encoded: D83D DE00 gives 0x10000 +
        // 0xF400 + 0x200 = 0x1F600. Stepping i inside the expression skips the second unit.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        out += vt_tests::utf8(c);
    }
    return out;
}

// An indexed colour is its decimal number, any other is taken as red, green and blue. The default
// colour has no form of its own here, so styled leaves it out before calling. The buffer holds
// exactly "#rrggbb" and its closing zero.
std::string colorText(const vt::Color& c) {
    if (c.kind() == vt::Color::Kind::Indexed) return std::to_string(c.index());
    char rgb[8];
    std::snprintf(rgb, sizeof rgb, "#%02x%02x%02x", c.red(), c.green(), c.blue());
    return rgb;
}

// The line as text with its pens: a run with a pen as <fg1,bg4,b,f,i,u,k,r,h,s>text</>.
std::string styled(const vt::Line& line) {
    const std::u16string text = line.text();
    std::string out;
    std::size_t covered = 0;
    for (const vt::Line::Run& r : line.runs()) {
        // EXPECT and not ASSERT, since this function returns a string and ASSERT works only in one
        // returning void.
        EXPECT_EQ(r.start, covered) << "the runs cover the text in order";
        covered = r.start + r.length;
        const std::string piece = utf8(text.substr(r.start, r.length));
        if (r.pen.plain()) {
            out += piece;
            continue;
        }
        std::vector<std::string> parts;
        if (r.pen.foreground != vt::Color{}) parts.push_back("fg" + colorText(r.pen.foreground));
        if (r.pen.background != vt::Color{}) parts.push_back("bg" + colorText(r.pen.background));
        // The letter's place is the bit's number in attributes, so this string must follow the
        // order of the bits: bit 0 is b, bit 7 is s.
        const char* letters = "bfiukrhs";
        for (int bit = 0; bit < 8; ++bit)
            if (r.pen.attributes & (1 << bit)) parts.push_back(std::string(1, letters[bit]));
        std::string pen;
        for (const std::string& p : parts) pen += (pen.empty() ? "" : ",") + p;
        out += "<" + pen + ">" + piece + "</>";
    }
    // With the check in the loop this proves that no text is left after the last run; a line
    // without text passes with no runs at all.
    EXPECT_EQ(covered, text.size());
    return out;
}

// A new line for each call, so no pen or unfinished sequence leaks from one case into the next.
std::string drawn(const std::string& in) {
    vt::Line line;
    line.feed(decode(in));
    return styled(line);
}

// A wide character takes two columns, and writing over either half turns the other into a space:
// 日本 with X at the start becomes "X 本". Erased cells at the end vanish from the text unless they
// carry a background, as the first erase case and the last case show.
TEST(Line, EachLineShowsWhatATerminalLeavesOnIt) {
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    };
    // Columns in sequences count from 1, and erasing from the start includes the cursor's cell:
    // after abcdef the cursor is past f, three back puts it on d, and ESC [ 1K blanks a to d,
    // leaving four spaces and "ef".
    const Case cases[] = {
        {"colour and back", "\x1b[31mRED\x1b[0m plain", "<fg1>RED</> plain"},
        {"a progress line overwritten by CR", "10%\r20%\r100%", "100%"},
        {"a shorter text over a longer", "abcdef\rXY", "XYcdef"},
        {"backspace", "ab\bc", "ac"},
        {"backspace at the start stays", "a\b\bX", "X"},
        {"tab stops of eight", "a\tb\tc", "a       b       c"},
        {"erase to the end", "abcdef\x1b[3D\x1b[K", "abc"},
        {"erase from the start", "abcdef\x1b[3D\x1b[1K", "    ef"},
        {"erase the line", "abc\x1b[2Kx", "   x"},
        {"erase characters", "abcdef\r\x1b[2X", "  cdef"},
        {"cursor forward leaves spaces", "a\x1b[3Cb", "a   b"},
        {"to a column", "abcdef\x1b[2GX", "aXcdef"},
        {"insert characters", "abcdef\r\x1b[2@", "  abcdef"},
        {"delete characters", "abcdef\r\x1b[2P", "cdef"},
        {"a shell's line editing", "$ lx\b\x1b[Ks", "$ ls"},
        {"a wide character overwritten in half", "日本\rX", "X 本"},
        {"a wide character over narrow ones", "abc\r日", "日c"},
        {"backspace into a wide character", "日\bX", " X"},
        {"a combining mark", "e\xcc\x81!", "e\xcc\x81!"},
        {"256 colours", "\x1b[38;5;196mX", "<fg196>X</>"},
        {"24-bit colour", "\x1b[38;2;1;2;3mX", "<fg#010203>X</>"},
        {"24-bit colour, colon form", "\x1b[38:2::1:2:3mX\x1b[48:2:4:5:6mY",
         "<fg#010203>X</><fg#010203,bg#040506>Y</>"},
        {"256 colours, colon form", "\x1b[48:5:4mX", "<bg4>X</>"},
        {"bright colours", "\x1b[91;102mX", "<fg9,bg10>X</>"},
        {"default colours", "\x1b[31;44mX\x1b[39mY\x1b[49mZ", "<fg1,bg4>X</><bg4>Y</>Z"},
        {"attributes on and off", "\x1b[1;2;3;4;5;7;8;9mX\x1b[22;23;24;25;27;28;29mY", "<b,f,i,u,k,r,h,s>X</>Y"},
        {"underline off in the colon form", "\x1b[4mX\x1b[4:0mY", "<u>X</>Y"},
        {"the underline's colour is read and not drawn", "\x1b[58;2;1;2;3;1mX", "<b>X</>"},
        {"an extended colour cut short", "\x1b[38;5mX", "X"},
        {"sequences that draw nothing", "\x1b[2J\x1b[Ha\x1b[?25lb\x1b]0;t\ac\x1b(Bd\x1b[5A", "abcd"},
        {"controls that draw nothing",
         "a\x07\x0e\x0f\x1b"
         "7b",
         "ab"},
        {"erase with a background colour keeps its cells", "ab\r\x1b[44m\x1b[K", "<bg4>  </>"},
    };
    for (const Case& c : cases) EXPECT_EQ(drawn(c.in), c.out) << c.what;
}

// The pen and a sequence cut at a line's end go on in the next line.
TEST(Line, ThePenAndACutSequenceCarryToTheNextLine) {
    // The first line ends inside ESC [ 1 and the second begins with ;4m; joined they are ESC [
    // 1;4m, so "more" is bold and underlined on top of the green carried over.
    vt::Line first;
    first.feed(decode("\x1b[32mgreen\x1b[1"));
    // The carry is taken after the first line has been fed, as it holds the state at that line's
    // end.
    vt::Line second(first.carry());
    second.feed(decode(";4mmore\x1b[m plain"));
    EXPECT_EQ(styled(first), "<fg2>green</>");
    EXPECT_EQ(styled(second), "<fg2,b,u>more</> plain");
    // ESC [ m reset the pen within the second line, so a plain x here shows that the carry holds
    // the last pen, not the one the line began with.
    vt::Line third(second.carry());
    third.feed(decode("x"));
    EXPECT_EQ(styled(third), "x");
}

// Whatever the bytes, the line stays bounded and its runs cover its text.
TEST(Line, AnyInputGivesABoundedLineItsRunsCover) {
    // A fixed start gives the same input on every run, so a failure can be repeated. The state
    // goes on across the rounds, which makes each line different.
    std::uint64_t state = 1;
    for (int round = 0; round < 200; ++round) {
        vt::Line line;
        std::u32string in;
        for (int i = 0; i < 400; ++i) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            // The high bits are used because the low bits of such a generator repeat after short
            // periods.
            const unsigned pick = static_cast<unsigned>(state >> 33);
            // Mostly pieces of sequences, so that random picks often form whole or broken ones,
            // with a wide character and a combining mark among them.
            static const char32_t kAlphabet[] = U"\x1b[];:?0123456789mKJHCDGX@P\r\b\t\x9b\x9d\x07\\ a日\x301";
            // The - 1 leaves out the literal's closing zero.
            in.push_back(kAlphabet[pick % (sizeof kAlphabet / sizeof kAlphabet[0] - 1)]);
        }
        in += U"\x1b[9999C\x1b[9999@x\x1b[65535Gy";
        // Each input ends with very large moves and inserts, so the limit is tried in every round
        // whatever the random part left behind.
        line.feed(in);
        // The returned text is not needed; the call is made for the checks on the runs inside
        // styled.
        styled(line);
        EXPECT_LE(line.columns(), 1u << 16);
    }
}

}  // namespace
