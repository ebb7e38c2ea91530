/*
 * Holds the text rules for port names and descriptions; nothing here asks the system, and no state
 * is kept between calls. A description is decoded one UTF-8 character at a time, and each
 * character is dropped, turned into a space or copied before the result is shortened. The
 * device-name check refuses spaces, and the label functions rely on that: the first space in a
 * label ends the name.
 */
#include "serial_port_names.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace platform {

bool serialPortNameLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            std::size_t ie = i, je = j;
            while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
            while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je]))) ++je;
            const std::string na = a.substr(i, ie - i), nb = b.substr(j, je - j);
            const auto trim = [](const std::string& s) {
                const auto p = s.find_first_not_of('0');
                return p == std::string::npos ? std::string("0") : s.substr(p);
            };
            // Without leading zeros, the longer run is the larger number and runs of equal length
            // compare as text, so no run is too long to convert: "2" sorts before "10" by size
            // alone.
            const std::string ta = trim(na), tb = trim(nb);
            if (ta.size() != tb.size()) return ta.size() < tb.size();
            if (ta != tb) return ta < tb;
            i = ie, j = je;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i, ++j;
        }
    }
    // At least one name is used up here, and the one with less left comes first. Names equal in
    // value, such as "ttyS01" and "ttyS1", fall back to plain text order, so that different names
    // never count as equivalent in a sort.
    return a.size() - i < b.size() - j || (a.size() - i == b.size() - j && a < b);
}

bool isSafeDeviceName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Bytes from 0x80 up fail whether char is signed (negative, so below 0x20) or unsigned (above
    // 0x7F).
    return std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7F && c != '/' && c != '\\'; });
}

namespace {

// The code point that starts at text[i] (UTF-8) and its length; a byte that starts no
// character stands for itself.
std::pair<char32_t, std::size_t> codePointAt(std::string_view text, std::size_t i) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (length == 1 || i + length > text.size()) return {b, 1};
    // The mask keeps the payload bits of the lead byte: E2 80 8B has length 3, so 0xE2 & 0x0F
    // gives 2, and the two following bytes make it 0x200B.
    char32_t c = b & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return {b, 1};
        c = (c << 6) | (next & 0x3F);
    }
    return {c, length};
}

// Characters that change how a line is laid out rather than show: the bidirectional
// controls and marks, zero-width characters and joiners, the soft hyphen, the byte order
// mark, interlinear annotation and the invisible operators.
bool isFormatCharacter(char32_t c) {
    return c == 0xAD || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

// Control characters (C0, DEL, C1) and the line and paragraph separators.
bool isLineBreaking(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

}  // namespace

std::string cleanPortDescription(std::string_view text, const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto [c, length] = codePointAt(text, i);
        std::string_view piece = text.substr(i, length);
        i += length;
        if (isFormatCharacter(c)) continue;
        if (isLineBreaking(c)) piece = " ";
        // Drops leading spaces and folds runs into one, including those made from line breaks.
        if (piece == " " && (out.empty() || out.back() == ' ')) continue;
        out.append(piece);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    const std::string suffix = " (" + name + ")";
    if (out.size() > suffix.size() && out.compare(out.size() - suffix.size(), suffix.size(), suffix) == 0)
        out.erase(out.size() - suffix.size());
    if (out == name) out.clear();
    // At most 64 characters, never ending inside one of several bytes.
    std::size_t chars = 0, cut = 0;
    // Only bytes that start a character are counted, so the loop stops at the first byte of the
    // 65th and the 64th stays whole.
    for (; cut < out.size(); ++cut)
        if ((static_cast<unsigned char>(out[cut]) & 0xC0) != 0x80 && ++chars > 64) break;
    out.erase(cut);
    return out;
}

std::string serialPortLabel(const std::string& name, const std::string& description) {
    return description.empty() ? name : name + " (" + description + ")";
}

// With no space, find gives npos and the whole label is the name.
std::string serialPortNameOfLabel(std::string_view label) { return std::string(label.substr(0, label.find(' '))); }

std::string serialPortNameFromRegistryData(const std::uint8_t* data, std::size_t size) {
    std::string name;
    // Only data[i] is read, so an odd size stays in bounds. 43 00 4F 00 4D 00 33 00 00 00 gives
    // "COM3".
    for (std::size_t i = 0; i < size; i += 2) {
        if (data[i] == 0) break;
        name.push_back(static_cast<char>(data[i]));
    }
    return name;
}

}  // namespace platform
