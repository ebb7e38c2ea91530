/*
 * Checks the escape-sequence parser by turning its callbacks into one readable string and
 * comparing that with the expected text. Input is decoded from UTF-8 and fed to vt::Parser one
 * code point at a time; the Recorder's callbacks append to a single buffer, so the order of events
 * is tested along with their content. One test runs a table of inputs, each through a new parser;
 * the other cuts a stream at every position, then overruns the parser's length limit.
 */
#include "vt/parser.h"

#include <gtest/gtest.h>

#include <string>

#include "text.h"

namespace {

using vt_tests::decode;
using vt_tests::utf8;

// Writes what the reader gives as text: characters as they are, controls as <XX>,
// sequences as CSI(...) and ESC(...), strings as OSC(...).
struct Recorder {
    std::string out;
    void print(char32_t c) { out += utf8(c); }
    void execute(char32_t c) {
        char hex[8];
        // A C0 or C1 control takes five bytes with the terminator, as in <0D>; snprintf cuts off
        // anything longer than the buffer.
        std::snprintf(hex, sizeof hex, "<%02X>", static_cast<unsigned>(c));
        out += hex;
    }
    void sequence(const char* kind, const vt::Sequence& s) {
        out += kind;
        out += '(';
        if (s.privateMarker) out += static_cast<char>(s.privateMarker);
        // A separator goes only between two parameters, and subFollows(i) tells which one joins
        // parameter i to the next. ESC [ 38:2::1:2:3 m gives CSI(38:2:0:1:2:3m), the omitted value
        // showing as 0.
        for (std::size_t i = 0; i < s.count; ++i) {
            out += std::to_string(s.params[i]);
            if (i + 1 < s.count) out += s.subFollows(i) ? ':' : ';';
        }
        // Zero marks an unused slot. ESC ( B gives ESC((B), the second parenthesis being the
        // intermediate.
        for (char32_t c : s.intermediates)
            if (c) out += static_cast<char>(c);
        out += static_cast<char>(s.final);
        out += ')';
    }
    void csi(const vt::Sequence& s) { sequence("CSI", s); }
    void esc(const vt::Sequence& s) { sequence("ESC", s); }
    void osc(const std::u32string& text) {
        out += "OSC(";
        for (char32_t c : text) out += utf8(c);
        out += ')';
    }
};

// Starts from a new parser, so no case inherits state from another. A sequence still open when the
// text ends adds nothing to the result.
std::string read(const std::u32string& text) {
    vt::Parser parser;
    Recorder r;
    for (char32_t c : text) parser.feed(c, r);
    return r.out;
}

TEST(Parser, ReadsEachKindOfSequenceAndDropsWhatIsNotDrawn) {
    struct Case {
        const char* what;
        std::string in;  // UTF-8
        std::string out;
    };
    // Some literals are split because a \x escape takes in every hex digit after it: \x7f followed
    // directly by 1m would be read as \x7f1.
    const Case cases[] = {
        {"plain text and Japanese", "ab 日本", "ab 日本"},
        {"SGR", "\x1b[31mX\x1b[m", "CSI(31m)XCSI(m)"},
        {"empty parameters", "\x1b[1;;3H", "CSI(1;0;3H)"},
        {"sub-parameters", "\x1b[38:2::1:2:3m", "CSI(38:2:0:1:2:3m)"},
        {"a private marker", "\x1b[?25l", "CSI(?25l)"},
        {"an intermediate", "\x1b[2 q", "CSI(2 q)"},
        {"a value too large", "\x1b[99999999X", "CSI(65535X)"},
        {"more parameters than kept", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18m",
         "CSI(1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16m)"},
        {"a control inside CSI acts", "\x1b[3\r1m", "<0D>CSI(31m)"},
        {"ESC inside CSI starts anew", "\x1b[3\x1b[4m", "CSI(4m)"},
        {"DEL inside CSI is ignored",
         "\x1b[3\x7f"
         "1m",
         "CSI(31m)"},
        {"CAN drops the sequence", "\x1b[3\x18m", "<18>m"},
        {"a marker among the parameters", "\x1b[3?1mX", "X"},
        {"OSC ended by BEL", "\x1b]0;title\ax", "OSC(0;title)x"},
        {"OSC ended by ST", "\x1b]2;t\x1b\\y", "OSC(2;t)y"},
        {"OSC cut by another sequence", "\x1b]0;a\x1b[31mX", "OSC(0;a)CSI(31m)X"},
        {"OSC dropped by CAN", "\x1b]0;a\x18z", "z"},
        {"DCS read to its end and dropped", "\x1bPq#0;2;0;0;0#1~~@@\x1b\\z", "z"},
        {"APC, PM and SOS dropped", "\x1b_app\x1b\\a\x1b^pm\x1b\\b\x1bXsos\x1b\\c", "abc"},
        {"charset designation", "\x1b(B\x1b)0", "ESC((B)ESC()0)"},
        {"ESC 7 and 8",
         "\x1b"
         "7x\x1b"
         "8",
         "ESC(7)xESC(8)"},
        {"8-bit CSI and OSC",
         "\xc2\x9b"
         "1m\xc2\x9d"
         "0;t\xc2\x9c",
         "CSI(1m)OSC(0;t)"},
        {"C1 controls", "\xc2\x85\xc2\x84", "<85><84>"},
        {"a character beyond ASCII ends an escape and is drawn", "\x1b日x", "日x"},
        {"a character beyond ASCII drops a CSI", "\x1b[3日mx", "x"},
        {"C0 controls", "a\b\t\x07\x0e", "a<08><09><07><0E>"},
        {"an ESC left alone waits", "x\x1b", "x"},
    };
    for (const Case& c : cases) EXPECT_EQ(read(decode(c.in)), c.out) << c.what;
}

// A sequence or a string goes on across calls, however the text is cut; one that goes on
// longer than the reader keeps ends there, and what follows is read anew (a stray ESC ]
// in binary never hides the rest of a history).
TEST(Parser, SequencesGoOnAcrossCallsAndStringsStayBounded) {
    const std::u32string text = decode("a\x1b[38;5;196mb\x1b]0;t\x1b\\c\x1bPx\x1b\\d");
    const std::string whole = read(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        vt::Parser parser;
        Recorder r;
        for (char32_t c : text.substr(0, cut)) parser.feed(c, r);
        // The second half goes only to the copy, so half-read parameters and OSC text must be
        // copied with the parser.
        vt::Parser copy = parser;  // a state carried elsewhere, as from one line to the next
        for (char32_t c : text.substr(cut)) copy.feed(c, r);
        EXPECT_EQ(r.out, whole) << cut;
    }
    const std::size_t most = vt::Parser::kLongestString;
    // The prefix 0; and most - 3 letters make most - 1 characters, which still arrive as one OSC.
    EXPECT_EQ(read(U"\x1b]0;" + std::u32string(most - 3, U'x') + U"\a!"), "OSC(0;" + std::string(most - 3, 'x') + ")!");
    // The prefix counts towards the limit, so most - 2 letters are swallowed: a limit of 4096
    // would leave 10000 - 4094 = 5906 printed. No OSC is reported, and BEL becomes an ordinary
    // control.
    EXPECT_EQ(read(U"\x1b]0;" + std::u32string(10000, U'x') + U"\a!"), std::string(10000 - (most - 2), 'x') + "<07>!");
    EXPECT_EQ(read(U"\x1bP" + std::u32string(10000, U'x') + U"\x1b\\!"), std::string(10000 - most, 'x') + "ESC(\\)!");
    std::string params;
    for (int i = 0; i < 3000; ++i) params += "1;";
    // CSI parameters are bounded too. substr throws if most exceeds the 6000 characters built
    // here, so a larger limit needs a longer input.
    EXPECT_EQ(read(U"\x9b" + std::u32string(params.begin(), params.end()) + U"mz"), params.substr(most) + "mz");
}

}  // namespace
