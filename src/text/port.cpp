/*
 * Reads a decimal port, rejecting empty or too long text, non-digits and values above 65535.
 */
#include "text/port.hpp"

#include "text/ascii.hpp"

namespace tarlix::text {

std::optional<std::uint16_t> parse_port(std::string_view text, std::size_t max_digits) {
  if (text.empty() || text.size() > max_digits) return std::nullopt;
  std::uint32_t port = 0;
  for (const char c : text) {
    if (!is_ascii_digit(c)) return std::nullopt;
    port = port * 10 + static_cast<std::uint32_t>(c - '0');
    // Checked after every digit, so the 32-bit value never exceeds 655359.
    if (port > 0xFFFF) return std::nullopt;
  }
  return static_cast<std::uint16_t>(port);
}

}  // namespace tarlix::text
