// The program's texts as the windows take them.
#pragma once

#include <string>
#include <string_view>

#include "platform/utf.h"
#include "res/strings.h"

namespace ui {

inline std::u16string text(int stringId) {
    const char* utf8 = res::loadString(stringId);
    return platform::utf8ToUtf16(utf8 ? utf8 : "");
}

// The text with its field ("{line}") filled in.
inline std::u16string filledIn(std::u16string text, std::u16string_view field, const std::u16string& value) {
    if (const auto at = text.find(field); at != std::u16string::npos) text.replace(at, field.size(), value);
    return text;
}

// A text followed by how much is done, in whole percent ("... 42%").
inline std::u16string percentText(int stringId, double done) {
    return text(stringId) + u" " + platform::utf8ToUtf16(std::to_string(static_cast<int>(done * 100))) + u"%";
}

}  // namespace ui
