// UTF-8 <-> UTF-16 for texts that cross the command line; invalid input becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

}  // namespace platform
