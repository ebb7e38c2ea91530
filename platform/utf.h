// UTF-8 to UTF-16 for texts that come in on the command line; invalid input becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::u16string utf8ToUtf16(std::string_view text);

}  // namespace platform
