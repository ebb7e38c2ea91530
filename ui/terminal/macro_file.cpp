// The macro file: reading it into macros and writing macros back, and the escapes of a
// text body. Nothing here opens a file or shows anything.
#include "platform/utf.h"
#include "ui/terminal/macros.h"

namespace ui {

std::u16string keyName(int key) {
    std::u16string name = u"F";
    name.append(platform::utf8ToUtf16(std::to_string(key + 1)));  // no operator+: GCC 12's -Wrestrict misfires on it
    return name;
}

std::optional<int> parseRepeatMs(std::u16string_view digits) {
    long ms = 0;
    for (char16_t c : digits) {
        if (c < u'0' || c > u'9' || ms > 100'000'000) return std::nullopt;
        ms = ms * 10 + (c - u'0');
    }
    if (digits.empty() || ms < 10) return std::nullopt;
    return static_cast<int>(ms);
}

std::optional<std::vector<TextPiece>> parseEscapes(std::u16string_view body, std::size_t* error) {
    std::vector<TextPiece> pieces;
    auto add = [&pieces](bool raw) -> TextPiece& {
        if (pieces.empty() || pieces.back().raw != raw) pieces.push_back({raw, {}, {}});
        return pieces.back();
    };
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != u'\\') {
            add(false).text += body[i];
            continue;
        }
        const char16_t next = i + 1 < body.size() ? body[i + 1] : u'\0';
        char byte = 0;
        std::size_t length = 2;
        switch (next) {
            case u'r':
                byte = '\r';
                break;
            case u'n':
                byte = '\n';
                break;
            case u't':
                byte = '\t';
                break;
            case u'\\':
                byte = '\\';
                break;
            case u'x': {
                const int high = i + 2 < body.size() ? hexDigit(body[i + 2]) : -1;
                const int low = i + 3 < body.size() ? hexDigit(body[i + 3]) : -1;
                if (high < 0 || low < 0) {
                    if (error) *error = i;
                    return std::nullopt;
                }
                byte = static_cast<char>(high * 16 + low);
                length = 4;
                break;
            }
            default:
                if (error) *error = i;
                return std::nullopt;
        }
        add(true).bytes += byte;
        i += length - 1;
    }
    return pieces;
}

namespace {

using Reason = MacroFileError::Reason;

std::optional<Reason> parseKindAndBody(std::u16string_view line, std::size_t at, Macro& m);

// One line of the file: the key's index and the macro, or why not.
std::variant<std::pair<int, Macro>, Reason> parseLine(std::u16string_view line) {
    std::size_t at = 0;
    // The key.
    if (line.size() < 2 || line[0] != u'F') return Reason::BadKey;
    int key = 0;
    for (at = 1; at < line.size() && line[at] >= u'0' && line[at] <= u'9' && key <= kMacroKeys; ++at)
        key = key * 10 + (line[at] - u'0');
    // F1 to F12 as written: no leading zero (F01 is no key).
    if (at == 1 || line[1] == u'0' || key < 1 || key > kMacroKeys || at >= line.size() || line[at] != u' ')
        return Reason::BadKey;
    // The name.
    while (at < line.size() && line[at] == u' ') ++at;
    if (at >= line.size() || line[at] != u'"') return Reason::BadName;
    Macro m;
    for (++at;; ++at) {
        if (at >= line.size()) return Reason::BadName;
        if (line[at] == u'"') break;
        if (line[at] == u'\\') {
            if (at + 1 >= line.size() || (line[at + 1] != u'"' && line[at + 1] != u'\\')) return Reason::BadName;
            ++at;
        }
        m.name += line[at];
    }
    ++at;
    if (auto why = parseKindAndBody(line, at, m)) return *why;
    return std::pair{key - 1, std::move(m)};
}

// The kind, "every N", the colon and the body of a macro, from `at` on.
std::optional<Reason> parseKindAndBody(std::u16string_view line, std::size_t at, Macro& m) {
    while (at < line.size() && line[at] == u' ') ++at;
    const std::size_t colon = line.find(u':', at);
    if (colon == std::u16string_view::npos) return Reason::BadKind;
    std::u16string_view kind = line.substr(at, colon - at);
    while (!kind.empty() && kind.back() == u' ') kind.remove_suffix(1);
    if (const auto every = kind.find(u" every "); every != std::u16string_view::npos) {
        const std::optional<int> ms = parseRepeatMs(kind.substr(every + 7));
        if (!ms) return Reason::BadRepeat;
        m.repeatMs = *ms;
        kind = kind.substr(0, every);
        while (!kind.empty() && kind.back() == u' ') kind.remove_suffix(1);
    }
    if (kind == u"text" || kind == u"text+break" || kind == u"hex" || kind == u"hex+break") {
        m.hex = kind.starts_with(u"hex");
        m.lineBreak = kind.ends_with(u"+break");
    } else {
        return Reason::BadKind;
    }
    // The body, after one space.
    at = colon + 1;
    if (at < line.size() && line[at] == u' ') ++at;
    m.body = line.substr(at);
    return bodyProblem(m.body, m.hex);
}

// "[off ]when text|hex "PATTERN" send KIND: BODY".
std::variant<AutoReply, Reason> parseRule(std::u16string_view line) {
    AutoReply rule;
    if (line.starts_with(u"off ")) {
        rule.on = false;
        line.remove_prefix(4);
        while (line.starts_with(u" ")) line.remove_prefix(1);
    }
    if (!line.starts_with(u"when ")) return Reason::BadRule;
    line.remove_prefix(5);
    while (line.starts_with(u" ")) line.remove_prefix(1);
    if (line.starts_with(u"hex "))
        rule.patternHex = true, line.remove_prefix(4);
    else if (line.starts_with(u"text "))
        line.remove_prefix(5);
    else
        return Reason::BadRule;
    while (line.starts_with(u" ")) line.remove_prefix(1);
    if (!line.starts_with(u"\"")) return Reason::BadRule;
    std::size_t at = 1;
    for (;; ++at) {
        if (at >= line.size()) return Reason::BadRule;
        if (line[at] == u'"') break;
        // \" is a quote; any other backslash stays, for the pattern's own escapes.
        if (line[at] == u'\\' && at + 1 < line.size() && line[at + 1] == u'"')
            ++at;
        else if (line[at] == u'\\' && at + 1 < line.size())
            rule.pattern += line[at++];
        rule.pattern += line[at];
    }
    line.remove_prefix(at + 1);
    while (line.starts_with(u" ")) line.remove_prefix(1);
    if (!line.starts_with(u"send ")) return Reason::BadRule;
    if (auto why = parseKindAndBody(line, 5, rule.reply)) return *why;
    if (rule.reply.repeatMs > 0) return Reason::BadRule;  // a reply goes once
    if (rule.pattern.empty() || bodyProblem(rule.pattern, rule.patternHex)) return Reason::BadRule;
    return rule;
}

}  // namespace

std::optional<MacroFileError::Reason> bodyProblem(std::u16string_view body, bool hex) {
    if (hex && !bytesFromHex(body)) return Reason::NotHex;
    if (!hex && !parseEscapes(body)) return Reason::BadEscape;
    return std::nullopt;
}

std::variant<Macros, MacroFileError> parseMacroFile(std::string_view utf8) {
    Macros macros;
    std::array<bool, kMacroKeys> given{};
    int number = 0;
    // CR, LF and CR LF each end a line.
    for (std::size_t start = 0; start <= utf8.size();) {
        std::size_t end = utf8.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = utf8.size();
        std::string_view raw = utf8.substr(start, end - start);
        start = end + (utf8.substr(end, 2) == "\r\n" ? 2 : 1);
        ++number;
        if (number == 1 && raw.starts_with("\xEF\xBB\xBF")) raw.remove_prefix(3);  // a byte-order mark
        const std::u16string line = platform::utf8ToUtf16(raw);
        if (platform::utf16ToUtf8(line) != raw) return MacroFileError{number, Reason::NotUtf8};
        if (line.find_first_not_of(u" \t") == std::u16string::npos || line[line.find_first_not_of(u" \t")] == u'#')
            continue;
        const std::u16string_view trimmed = std::u16string_view(line).substr(line.find_first_not_of(u" \t"));
        if (trimmed.starts_with(u"when ") || trimmed.starts_with(u"off ")) {
            auto rule = parseRule(trimmed);
            if (auto* why = std::get_if<Reason>(&rule)) return MacroFileError{number, *why};
            macros.replies.push_back(std::move(std::get<AutoReply>(rule)));
            continue;
        }
        auto parsed = parseLine(line);
        if (auto* why = std::get_if<Reason>(&parsed)) return MacroFileError{number, *why};
        auto& [key, macro] = std::get<std::pair<int, Macro>>(parsed);
        if (given[key]) return MacroFileError{number, Reason::KeyTwice};
        given[key] = true;
        // A key with neither name nor body has no macro, whatever its kind says.
        if (defined(macro)) macros[key] = std::move(macro);
    }
    return macros;
}

namespace {

// A macro's kind, "every N", the colon and its body, on one line: a line break in a text
// body becomes its escape (the same bytes), in a hex body a space (a separator either way).
std::u16string kindAndBody(const Macro& m) {
    std::u16string body;
    for (char16_t c : m.body) {
        if (c == u'\r' || c == u'\n')
            body += m.hex ? u" " : (c == u'\r' ? u"\\r" : u"\\n");
        else
            body += c;
    }
    return std::u16string(m.hex ? u"hex" : u"text") + (m.lineBreak ? u"+break" : u"") +
           (m.repeatMs > 0 ? u" every " + platform::utf8ToUtf16(std::to_string(m.repeatMs)) : u"") + u": " + body;
}

}  // namespace

std::string formatMacroFile(const Macros& macros) {
    std::u16string out = u"# VX-NL48 macros: F<key> \"<name>\" text|hex[+break]: <body>\n";
    for (int k = 0; k < kMacroKeys; ++k) {
        const Macro& m = macros[k];
        if (!defined(m)) continue;
        // One line each: a line break in the name becomes a space, in a text body its escape
        // (the same bytes), in a hex body a space (a separator either way).
        std::u16string name;
        for (char16_t c : m.name) {
            if (c == u'"' || c == u'\\') name += u'\\';
            name += (c == u'\r' || c == u'\n') ? u' ' : c;
        }
        out += keyName(k) + u" \"" + name + u"\" " + kindAndBody(m) + u"\n";
    }
    for (const AutoReply& r : macros.replies) {
        std::u16string pattern;
        for (char16_t c : r.pattern) {
            if (c == u'"') pattern += u'\\';
            pattern += (c == u'\r' || c == u'\n') ? u' ' : c;
        }
        out += std::u16string(r.on ? u"" : u"off ") + u"when " + (r.patternHex ? u"hex" : u"text") + u" \"" + pattern +
               u"\" send " + kindAndBody(r.reply) + u"\n";
    }
    return platform::utf16ToUtf8(out);
}

}  // namespace ui
