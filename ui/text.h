// The program's texts as the windows take them.
#pragma once

#include <string>

#include "platform/utf.h"
#include "res/strings.h"

namespace ui {

inline std::u16string text(int stringId) {
    const char* utf8 = res::loadString(stringId);
    return platform::utf8ToUtf16(utf8 ? utf8 : "");
}

}  // namespace ui
