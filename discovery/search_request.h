// The 13-byte search request: "FOND", an 8-byte password field, a zero byte.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace discovery {

constexpr std::size_t kSearchRequestSize = 13;
constexpr std::uint16_t kSearchPort = 5003;
using SearchRequest = std::array<std::uint8_t, kSearchRequestSize>;

// The password field takes the first eight UTF-16 units of the password, one byte each,
// padded with spaces. Returns false when one of those units has no byte form (zero, or
// above U+00FF); the request is then not usable.
bool buildSearchRequest(std::u16string_view password, SearchRequest& request);

}  // namespace discovery
