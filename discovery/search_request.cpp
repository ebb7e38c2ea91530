#include "search_request.h"

#include <algorithm>

namespace discovery {

namespace {

constexpr std::size_t kPasswordFieldSize = 8;

// True when every unit of the first eight can go into the password field.
bool passwordFitsRequest(std::u16string_view password) {
    password = password.substr(0, std::min(password.size(), kPasswordFieldSize));
    return std::all_of(password.begin(), password.end(), [](char16_t unit) { return unit != 0 && unit <= 0xFF; });
}

}  // namespace

bool buildSearchRequest(std::u16string_view password, SearchRequest& request) {
    if (!passwordFitsRequest(password)) return false;
    request = {'F', 'O', 'N', 'D', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0};
    for (std::size_t i = 0; i < kPasswordFieldSize && i < password.size(); ++i)
        request[4 + i] = static_cast<std::uint8_t>(password[i]);
    return true;
}

}  // namespace discovery
