#include "pseudo_terminal.h"

namespace platform {

std::string pseudoTerminalName(std::u16string_view device) {
    std::string name = "ttyVX-";
    for (char16_t c : device) {
        const bool plain = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                           c == u'.' || c == u'-' || c == u'_';
        name += plain ? static_cast<char>(c) : '_';
    }
    return name;
}

}  // namespace platform
