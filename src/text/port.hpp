// Port numbers in text: the one reader of a decimal port, as a URL and a
// NO_PROXY entry write it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarlix::text {

/// The port that `text` spells: one or more ASCII decimal digits, and no
/// more than `max_digits` of them, whose value is at most 65535. Leading
/// zeros count as digits ("0080" is 80). A URL takes any number of digits
/// (the default); a NO_PROXY entry takes at most five. nullopt for any
/// other text, the empty text, a sign or a blank included.
std::optional<std::uint16_t> parse_port(std::string_view text,
                                        std::size_t max_digits = std::string_view::npos);

}  // namespace tarlix::text
