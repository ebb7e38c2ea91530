// What the send box's text goes out as: its line breaks as chosen, or the bytes it spells
// in hex. No toolkit in here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ui {

enum class LineBreak { CrLf, Cr, Lf };

// The box's text (lines end in CR LF) with each line break as chosen.
std::u16string withLineBreaks(std::u16string_view text, LineBreak lineBreak);

// The bytes a text of hex numbers spells: numbers of one or two digits, or longer runs of
// pairs ("48 65 6C 0D 0A", "48656C", "0x48,0x65"), apart by spaces, tabs, line breaks or
// commas. Nothing when anything else is in it.
std::optional<std::string> bytesFromHex(std::u16string_view text);

}  // namespace ui
