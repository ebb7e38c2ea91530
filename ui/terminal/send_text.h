// The terminal's outgoing side: what the send box's text goes out as (its line breaks as
// chosen, in the chosen encoding, or the bytes it spells in hex), and its send through the
// link. No toolkit in here: the window shows the messages and keeps or clears the box;
// the send options are the window's, changed from the send box's menu.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "link/link.h"
#include "platform/locale_codec.h"

namespace ui {

enum class LineBreak { CrLf, Cr, Lf };

// How the send box's text goes out (its menu sets them).
struct SendOptions {
    LineBreak lineBreak = LineBreak::CrLf;
    bool enterSends = false;
    bool hex = false;
};

// The bytes the send box's text goes out as. Hex: the bytes it spells, or nothing when it
// spells none (the text stays to be mended). Text: with `addLineBreak` (Enter, when it
// sends) one line break more, every line break as chosen, in `encoding`; the system's
// encoding is the link's own (`linkBytes`).
std::optional<std::string> bytesToSend(std::u16string text, bool addLineBreak, const SendOptions& options,
                                       platform::TextEncoding encoding,
                                       const std::function<std::string(std::u16string_view)>& linkBytes);

// What became of a send of the box's text.
struct SendOutcome {
    enum class Kind {
        Nothing,  // nothing to send
        NotHex,   // hex that spells no bytes: nothing went out, the text stays to be mended
        Sent,
        Failed,  // the link took nothing (`failure` says why)
    } kind = Kind::Nothing;
    std::string sent;  // what went out, when asked to keep it (for the local echo)
    links::LinkResult failure;
};
// Sends the box's text through `link` as bytesToSend makes it, in `encoding`.
SendOutcome sendBoxText(links::Link& link, const std::u16string& text, bool addLineBreak, const SendOptions& options,
                        platform::TextEncoding encoding, bool keepSent);

// A text in `encoding`; the system's encoding is the link's own (`linkBytes`).
std::string textBytes(std::u16string_view text, platform::TextEncoding encoding,
                      const std::function<std::string(std::u16string_view)>& linkBytes);

// The value of a hex digit, or -1.
int hexDigit(char16_t c);

// The box's text (lines end in CR LF) with each line break as chosen.
std::u16string withLineBreaks(std::u16string_view text, LineBreak lineBreak);

// The bytes a text of hex numbers spells: numbers of one or two digits, or longer runs of
// pairs ("48 65 6C 0D 0A", "48656C", "0x48,0x65"), apart by spaces, tabs, line breaks or
// commas. Nothing when anything else is in it.
std::optional<std::string> bytesFromHex(std::u16string_view text);

}  // namespace ui
