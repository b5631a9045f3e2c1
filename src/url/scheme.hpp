// The special schemes and their default ports.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarlix::url::detail {

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> default_port;
};

inline constexpr std::array<SpecialScheme, 6> kSpecialSchemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

/// The entry for `scheme` (lower case), or nullptr for a non-special scheme.
constexpr const SpecialScheme* find_special_scheme(std::string_view scheme) {
  for (const SpecialScheme& special : kSpecialSchemes) {
    if (special.name == scheme) return &special;
  }
  return nullptr;
}

}  // namespace tarlix::url::detail
