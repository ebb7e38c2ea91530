#include "serial_port_names.h"

#include <algorithm>
#include <cctype>

namespace platform {

bool serialPortNameLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) &&
            std::isdigit(static_cast<unsigned char>(b[j]))) {
            std::size_t ie = i, je = j;
            while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
            while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je]))) ++je;
            const std::string na = a.substr(i, ie - i), nb = b.substr(j, je - j);
            const auto trim = [](const std::string& s) {
                const auto p = s.find_first_not_of('0');
                return p == std::string::npos ? std::string("0") : s.substr(p);
            };
            const std::string ta = trim(na), tb = trim(nb);
            if (ta.size() != tb.size()) return ta.size() < tb.size();
            if (ta != tb) return ta < tb;
            i = ie, j = je;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i, ++j;
        }
    }
    return a.size() - i < b.size() - j || (a.size() - i == b.size() - j && a < b);
}

bool isSafeDeviceName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return c > 0x20 && c < 0x7F && c != '/' && c != '\\'; });
}

std::string cleanPortDescription(std::string_view text, const std::string& name) {
    std::string out;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) c = ' ';  // control characters, line breaks
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    const std::string suffix = " (" + name + ")";
    if (out.size() > suffix.size() && out.compare(out.size() - suffix.size(), suffix.size(), suffix) == 0)
        out.erase(out.size() - suffix.size());
    if (out == name) out.clear();
    // At most 64 characters, never ending inside one of several bytes.
    std::size_t chars = 0, cut = 0;
    for (; cut < out.size(); ++cut)
        if ((static_cast<unsigned char>(out[cut]) & 0xC0) != 0x80 && ++chars > 64) break;
    out.erase(cut);
    return out;
}

std::string serialPortLabel(const std::string& name, const std::string& description) {
    return description.empty() ? name : name + " (" + description + ")";
}

std::string serialPortNameOfLabel(std::string_view label) { return std::string(label.substr(0, label.find(' '))); }

std::string serialPortNameFromRegistryData(const std::uint8_t* data, std::size_t size) {
    std::string name;
    for (std::size_t i = 0; i < size; i += 2) {
        if (data[i] == 0) break;
        name.push_back(static_cast<char>(data[i]));
    }
    return name;
}

}  // namespace platform
