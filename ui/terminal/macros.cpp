#include "ui/terminal/macros.h"

#include "framework/ui_thread.h"
#include "link/link_messages.h"
#include "platform/file_reader.h"
#include "platform/file_writer.h"
#include "platform/trace.h"
#include "platform/utf.h"
#include "res/strings.h"
#include "ui/text.h"

namespace ui {

std::optional<std::string> patternBytes(const AutoReply& rule, platform::TextEncoding encoding,
                                        const std::function<std::string(std::u16string_view)>& linkBytes) {
    // The pattern is read as a macro's body so that both follow the same rules. It asks for no
    // line break, so the CrLf passed below has no effect.
    Macro asMacro{u"", rule.pattern, rule.patternHex, false};
    std::optional<std::string> bytes = macroBytes(asMacro, LineBreak::CrLf, encoding, linkBytes);
    if (bytes && bytes->empty()) return std::nullopt;
    return bytes;
}

int PatternWatch::feed(std::string_view chunk) {
    if (pattern_.empty()) return 0;
    // Without overlap, as a find counts: the next match starts after the last one's end.
    // The tail holds what a match may yet start in, and never a byte of one counted.
    const std::string seen = tail_ + std::string(chunk);
    int found = 0;
    std::size_t free = 0;
    for (std::size_t at = seen.find(pattern_); at != std::string::npos; at = seen.find(pattern_, free)) {
        ++found;
        free = at + pattern_.size();
    }
    const std::size_t keepFrom = std::max(free, seen.size() - std::min(seen.size(), pattern_.size() - 1));
    tail_ = seen.substr(keepFrom);
    return found;
}

std::optional<std::string> macroBytes(const Macro& macro, LineBreak lineBreak, platform::TextEncoding encoding,
                                      const std::function<std::string(std::u16string_view)>& linkBytes) {
    auto encode = [&](std::u16string_view text) { return textBytes(text, encoding, linkBytes); };
    std::string bytes;
    if (macro.hex) {
        std::optional<std::string> spelled = bytesFromHex(macro.body);
        if (!spelled) return std::nullopt;
        bytes = std::move(*spelled);
    } else {
        const auto pieces = parseEscapes(macro.body);
        if (!pieces) return std::nullopt;
        // Bytes from escapes go around the encoder, so \xFF stays the single byte FF in any
        // encoding.
        for (const TextPiece& p : *pieces) bytes += p.raw ? p.bytes : encode(p.text);
    }
    // The break is encoded as text is, and follows a hex body too when asked for.
    if (macro.lineBreak) bytes += encode(withLineBreaks(u"\r\n", lineBreak));
    return bytes;
}

Macros& macros() {
    VX_ASSERT_UI_THREAD();
    static Macros m;
    return m;
}

namespace {
// Holds the addresses of the callbacks inside the living MacrosWatch objects, without owning them.
// This is why a MacrosWatch cannot be copied: its changed_ has to stay at the address registered
// here until the destructor removes it.
std::vector<std::function<void()>*>& macrosWatches() {
    static std::vector<std::function<void()>*> watches;
    return watches;
}
}  // namespace

MacrosWatch::MacrosWatch(std::function<void()> changed) : changed_(std::move(changed)) {
    VX_ASSERT_UI_THREAD();
    macrosWatches().push_back(&changed_);
}

MacrosWatch::~MacrosWatch() {
    VX_ASSERT_UI_THREAD();
    std::erase(macrosWatches(), &changed_);
}

void setMacros(Macros m) {
    // The new set is in place before any callback runs, since the callbacks read it through
    // macros().
    macros() = std::move(m);
    // Goes through a copy of the list, so a callback that registers another watch does not disturb
    // the loop; the new one is first called at the next change.
    for (std::function<void()>* changed : std::vector(macrosWatches())) (*changed)();
}

std::u16string macroFileMessage(const MacroFileError& error) {
    using Reason = MacroFileError::Reason;
    static constexpr std::pair<Reason, int> kWhy[] = {
        {Reason::NotUtf8, res::IDS_MACRO_NOT_UTF8},     {Reason::BadKey, res::IDS_MACRO_BAD_KEY},
        {Reason::KeyTwice, res::IDS_MACRO_KEY_TWICE},   {Reason::BadName, res::IDS_MACRO_BAD_NAME},
        {Reason::BadKind, res::IDS_MACRO_BAD_KIND},     {Reason::BadEscape, res::IDS_MACRO_BAD_ESCAPE},
        {Reason::BadRepeat, res::IDS_MACRO_BAD_REPEAT}, {Reason::BadRule, res::IDS_MACRO_BAD_RULE},
        {Reason::NotHex, res::IDS_MACRO_NOT_HEX}};
    std::u16string why;
    for (const auto& [reason, id] : kWhy)
        if (reason == error.reason) why = ui::text(id);
    return filledIn(
        filledIn(text(res::IDS_MACRO_FILE_LINE), u"{line}", platform::utf8ToUtf16(std::to_string(error.line))),
        u"{why}", why);
}

std::optional<MacroFileProblem> loadMacros(const std::u16string& path) {
    constexpr std::uint64_t kLargest = 1 << 20;  // a macro file is small; anything larger is not one
    platform::FileReader file;
    std::string bytes;
    // Read to its end, whatever its size says (a file of the system's may say 0).
    bool ok = file.open(path) && file.size() <= kLargest;
    char piece[16384];
    for (long n; ok && (n = file.read(piece, sizeof piece)) != 0;) {
        if (n < 0 || bytes.size() + static_cast<std::size_t>(n) > kLargest)
            ok = false;
        else
            bytes.append(piece, static_cast<std::size_t>(n));
    }
    const std::string traced = "macros from " + platform::utf16ToUtf8(path);
    if (!ok) {
        platform::trace("macros", traced + ": the file could not be read");
        return MacroFileProblem{res::IDS_MACRO_FILE_UNREADABLE, text(res::IDS_MACRO_FILE_UNREADABLE)};
    }
    auto read = parseMacroFile(bytes);
    if (auto* error = std::get_if<MacroFileError>(&read)) {
        platform::trace("macros", traced + ": line " + std::to_string(error->line) + " cannot be read");
        return MacroFileProblem{res::IDS_MACRO_FILE_LINE, macroFileMessage(*error)};
    }
    setMacros(std::get<Macros>(read));
    platform::trace("macros", traced + ": in use");
    return std::nullopt;
}

std::optional<MacroFileProblem> saveMacros(const std::u16string& path) {
    const std::string bytes = formatMacroFile(macros());
    platform::FileWriter file;
    const std::string traced = "macros to " + platform::utf16ToUtf8(path);
    if (!file.openReplacing(path) || !file.write(bytes.data(), bytes.size()) || !file.commit()) {
        platform::traceFailure("macros", traced + ": not saved", file.error());
        return MacroFileProblem{res::IDS_SAVE_FAILED, withReason(res::IDS_SAVE_FAILED, reasonLine(file.error()))};
    }
    platform::trace("macros", traced + ": saved");
    return std::nullopt;
}

}  // namespace ui
