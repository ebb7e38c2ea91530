// Macros: named sends on F1–F12, each text (with escapes) or hex, with or without the
// window's line break; their bytes; and the small text file they are kept in. No toolkit
// in here.
//
// The file is UTF-8, one macro a line; empty lines and lines that begin with # are
// skipped:
//
//     F1 "Reset" text+break: ATZ
//     F2 "Version" text: AT+VER?\r\n
//     F3 "Ping" hex: 01 02 FF
//
//     F4 "Poll" text+break every 1000: AT+STAT?
//     when text "login:" send text+break: root
//     off when hex "15" send hex: 06
//
// that is: the key (F1 to F12, each at most once), the name in double quotes (with \"
// and \\ inside), the kind (text or hex; "+break" adds the line break chosen in the window),
// "every N" for a macro sent again every N ms (10 or more) until stopped, a colon, one
// space, and the body to the end of the line. An automatic reply: "when", the pattern's
// kind (text or hex) and the pattern in double quotes (\" inside; a text pattern takes a
// text body's escapes), "send", then the reply as a macro's kind and body; "off" before it
// keeps it and leaves it off. A text body takes the escapes
// \r, \n, \t, \\ and \xNN (two hex digits: that byte as it is); its other characters go
// out in the window's encoding. A hex body is read as the hex send reads it.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "framework/cdialog.h"
#include "platform/locale_codec.h"
#include "ui/terminal/send_text.h"

namespace ui {

struct Macro {
    std::u16string name;
    std::u16string body;
    bool hex = false;
    bool lineBreak = false;  // the window's line break after the body
    int repeatMs = 0;        // sent again every so many ms until stopped (10 or more), or once
    bool operator==(const Macro&) const = default;
};

constexpr int kMacroKeys = 12;

// An automatic reply: when what arrives holds the pattern (text in the window's encoding,
// with the escapes of a text body, or hex bytes), the reply goes out, once for each time
// it is found. Only received bytes are looked at, never what the window sent.
struct AutoReply {
    std::u16string pattern;
    bool patternHex = false;
    Macro reply;  // its body, kind and line break
    bool on = true;
    bool operator==(const AutoReply&) const = default;
};

// The macros by key ([0] is F1; a key without a macro has an empty name and body) and the
// automatic replies.
struct Macros {
    std::array<Macro, kMacroKeys> keys;
    std::vector<AutoReply> replies;
    Macro& operator[](int key) { return keys[key]; }
    const Macro& operator[](int key) const { return keys[key]; }
    bool operator==(const Macros&) const = default;
};

// The bytes a pattern stands for (text in `encoding`, the system's through `linkBytes`);
// none when it cannot be read or is empty.
std::optional<std::string> patternBytes(const AutoReply& rule, platform::TextEncoding encoding,
                                        const std::function<std::string(std::u16string_view)>& linkBytes);

// Finds a pattern in what arrives, chunk by chunk: a match split between chunks counts,
// and each occurrence is counted once, without overlap (as a find counts them).
class PatternWatch {
  public:
    explicit PatternWatch(std::string pattern) : pattern_(std::move(pattern)) {}
    // The occurrences that end in this chunk.
    int feed(std::string_view chunk);

  private:
    std::string pattern_;
    std::string tail_;  // the last bytes before this chunk that a match may start in
};

inline bool defined(const Macro& m) { return !m.name.empty() || !m.body.empty(); }

// A key's name: "F1" for 0.
std::u16string keyName(int key);
// A repeat's period: decimal digits, 10 ms or more; none otherwise.
std::optional<int> parseRepeatMs(std::u16string_view digits);

// The pieces of a text body: characters (to be encoded) and bytes given by escapes, in
// order. None when an escape is not one of those above (`error` says where: the index of
// the backslash).
struct TextPiece {
    bool raw;             // bytes given by escapes
    std::u16string text;  // the characters, when not raw
    std::string bytes;    // the bytes, when raw
};
std::optional<std::vector<TextPiece>> parseEscapes(std::u16string_view body, std::size_t* error = nullptr);

// The bytes a macro sends: text pieces in `encoding` (the system's through `linkBytes`,
// as the send box does), then the line break when asked for; hex as the hex send reads
// it. None when the body cannot be read (a bad escape, hex that spells no bytes).
std::optional<std::string> macroBytes(const Macro& macro, LineBreak lineBreak, platform::TextEncoding encoding,
                                      const std::function<std::string(std::u16string_view)>& linkBytes);

// The file: read whole, or the first line that cannot be read and why.
struct MacroFileError {
    enum class Reason {
        NotUtf8,    // the file is not UTF-8 text
        BadKey,     // no key F1 to F12 at the start
        KeyTwice,   // a key given before
        BadName,    // no name in double quotes
        BadKind,    // no "text" or "hex" (with "+break" or not) and colon after the name
        BadRepeat,  // "every" without a number of ms from 10 on
        BadRule,    // an automatic reply's line that cannot be read
        BadEscape,  // a text body's escape is none of \r \n \t \\ \xNN
        NotHex,     // a hex body spells no bytes
    };
    int line;  // from 1
    Reason reason;
    bool operator==(const MacroFileError&) const = default;
};
std::variant<Macros, MacroFileError> parseMacroFile(std::string_view utf8);
// Why a body (or a pattern) cannot be read as text with escapes or as hex: NotHex,
// BadEscape; none when it can.
std::optional<MacroFileError::Reason> bodyProblem(std::u16string_view body, bool hex);
std::string formatMacroFile(const Macros& macros);

// The macros of the program's run, for every terminal window (none at first). For the
// user-interface thread, as everything below.
Macros& macros();
// Puts new macros in use and tells every MacrosWatch.
void setMacros(Macros m);
// Runs `changed` whenever setMacros puts new macros in use, for as long as it lives. For the
// user-interface thread.
class MacrosWatch {
  public:
    explicit MacrosWatch(std::function<void()> changed);
    ~MacrosWatch();
    MacrosWatch(const MacrosWatch&) = delete;
    MacrosWatch& operator=(const MacrosWatch&) = delete;

  private:
    std::function<void()> changed_;
};

// What went wrong with a macro file: the message to show (its number, and its text with
// the line or the reason filled in). Shown by the window that read or wrote the file.
struct MacroFileProblem {
    int message;
    std::u16string text;
};
// Reads a macro file into macros(): none when it was read whole; otherwise the macros in
// use stay as they were, and the problem says why (which line, or that the file cannot be
// read). For the user-interface thread.
std::optional<MacroFileProblem> loadMacros(const std::u16string& path);
// Writes macros() to the file (whole, or the file as it was): the problem when it cannot.
std::optional<MacroFileProblem> saveMacros(const std::u16string& path);
// The message of a line that cannot be read.
std::u16string macroFileMessage(const MacroFileError& error);

}  // namespace ui
