// compare_screen COLUMNS ROWS RECORDING OFFSET CAPTURE CURSOR: feeds the first OFFSET bytes
// of RECORDING (UTF-8) to the screen, and compares what it shows with another emulator's
// screen after the same bytes: CAPTURE is that screen's rows with their SGR (as `tmux
// capture-pane -p -e` prints them), CURSOR its cursor as "column,row". Each row's text
// must be equal, and each character's colours and attributes (a blank's background and
// inverse only; blanks at a row's end are not compared, as the capture leaves them out;
// line drawing, which the capture prints as the letters that chose it, is read back).
// Prints each difference; exits 1 when there is one.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vt/line.h"
#include "vt/screen.h"

namespace {

std::u32string decode(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        int n = b < 0x80 ? 1 : b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xF0 && b < 0xF5 ? 4 : 0;
        char32_t c = n == 1 ? b : b & (0xFF >> (n + 1));
        for (int k = 1; k < n; ++k) {
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                n = 0;
                break;
            }
            c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        if (n == 0) {
            out.push_back(0xFFFD);
            ++i;
        } else {
            out.push_back(c);
            i += static_cast<std::size_t>(n);
        }
    }
    return out;
}

std::string utf8(const std::u16string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800)
            out += static_cast<char>(0xC0 | (c >> 6)), out += static_cast<char>(0x80 | (c & 0x3F));
        else if (c < 0x10000)
            out += static_cast<char>(0xE0 | (c >> 12)), out += static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                out += static_cast<char>(0x80 | (c & 0x3F));
        else
            out += static_cast<char>(0xF0 | (c >> 18)), out += static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F)), out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// A row as text and one pen a UTF-16 unit, its blank end left out.
struct Row {
    std::u16string text;
    std::vector<vt::Pen> pens;
};
template <class Runs>
Row rowOf(std::u16string text, const Runs& runs) {
    Row r{std::move(text), {}};
    r.pens.resize(r.text.size());
    for (const auto& run : runs)
        for (std::size_t i = run.start; i < run.start + run.length && i < r.pens.size(); ++i) r.pens[i] = run.pen;
    while (!r.text.empty() && r.text.back() == u' ') r.text.pop_back(), r.pens.pop_back();
    return r;
}

std::string describe(const vt::Pen& p) {
    char out[64];
    std::snprintf(out, sizeof out, "fg %08x bg %08x attr %02x", p.foreground.value, p.background.value, p.attributes);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: compare_screen COLUMNS ROWS RECORDING OFFSET CAPTURE CURSOR\n");
        return 2;
    }
    const int columns = std::atoi(argv[1]), rows = std::atoi(argv[2]);
    std::stringstream recording, capture;
    recording << std::ifstream(argv[3], std::ios::binary).rdbuf();
    capture << std::ifstream(argv[5], std::ios::binary).rdbuf();
    const std::string bytes = recording.str().substr(0, std::stoul(argv[4]));
    vt::Screen screen(columns, rows);
    screen.feed(decode(bytes));

    std::vector<Row> theirs;
    vt::Line::Carry carry;
    std::string line;
    for (std::istringstream in(capture.str()); std::getline(in, line);) {
        vt::Line l(carry);
        l.feed(decode(line));
        carry = l.carry();
        theirs.push_back(rowOf(l.text(), l.runs()));
    }
    int differences = 0;
    auto differ = [&](const std::string& what) {
        if (++differences <= 12) std::printf("  %s\n", what.c_str());
    };
    for (int r = 0; r < rows; ++r) {
        const Row ours = rowOf(screen.rowText(r), screen.rowRuns(r));
        const Row other = r < static_cast<int>(theirs.size()) ? theirs[static_cast<std::size_t>(r)] : Row{};
        // The other prints line drawing as the letters that chose it ("lqqk").
        std::u16string drawn = other.text;
        for (std::size_t i = 0; i < drawn.size() && i < ours.text.size(); ++i)
            if (ours.text[i] != drawn[i] && vt::decGraphic(drawn[i]) == ours.text[i]) drawn[i] = ours.text[i];
        if (ours.text != drawn) {
            differ("row " + std::to_string(r) + ": \"" + utf8(ours.text) + "\" where the other shows \"" +
                   utf8(other.text) + "\"");
            continue;
        }
        for (std::size_t i = 0; i < ours.pens.size(); ++i) {
            vt::Pen a = ours.pens[i], b = other.pens[i];
            if (ours.text[i] == u' ') {  // a blank shows its background only
                a = vt::Pen{{}, a.background, static_cast<std::uint8_t>(a.attributes & vt::kInverse)};
                b = vt::Pen{{}, b.background, static_cast<std::uint8_t>(b.attributes & vt::kInverse)};
            }
            if (!(a == b)) {
                differ("row " + std::to_string(r) + " column " + std::to_string(i) + " ('" +
                       utf8(ours.text.substr(i, 1)) + "'): " + describe(a) + " where the other has " + describe(b));
                break;
            }
        }
    }
    const vt::Screen::Cursor c = screen.cursor();
    const std::string cursor = std::to_string(c.column) + "," + std::to_string(c.row);
    // Waiting to wrap, the other puts the cursor past the last column.
    std::string otherCursor = argv[6];
    if (otherCursor.starts_with(std::to_string(columns) + ","))
        otherCursor = std::to_string(columns - 1) + otherCursor.substr(otherCursor.find(','));
    if (cursor != otherCursor) differ("the cursor at " + cursor + " where the other has it at " + argv[6]);
    if (differences > 12) std::printf("  (%d differences in all)\n", differences);
    return differences ? 1 : 0;
}
