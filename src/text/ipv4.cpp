#include "text/ipv4.hpp"

#include <array>
#include <cstddef>

#include "text/ascii.hpp"

namespace tarlix::text {
namespace {

// --- The URL Standard ---------------------------------------------------------

// Values above this are all equally invalid; saturating here keeps a long run
// of digits from overflowing.
constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;

// One part of an IPv4 address: decimal, octal after a leading "0", hex after
// "0x" or "0X". An empty part after the prefix is zero ("0x" reads as 0).
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : input) {
    int digit;
    if (radix == 16 && is_ascii_hex_digit(c)) {
      digit = hex_value(c);
    } else if (radix == 10 && is_ascii_digit(c)) {
      digit = c - '0';
    } else if (radix == 8 && c >= '0' && c <= '7') {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    if (value > kSaturated) value = kSaturated;
  }
  return value;
}

// The address text without a single trailing dot ("1.2.3.4." reads as
// "1.2.3.4"); a lone "." stays.
std::string_view without_trailing_dot(std::string_view input) {
  if (input.size() > 1 && input.back() == '.') input.remove_suffix(1);
  return input;
}

// --- inet_aton ----------------------------------------------------------------

// The value of a hex, octal or decimal digit in `base`, or -1.
int digit_value(char c, unsigned base) {
  int value = -1;
  if (c >= '0' && c <= '9') {
    value = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  }
  return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

// One part of an inet_aton address at the start of `text`, as strtoul
// with base 0 reads it after a digit: "0x" and hex digits, "0" and octal
// digits, or decimal digits. Moves `text` past the part; nullopt beyond
// 32 bits.
std::optional<std::uint32_t> read_part(std::string_view& text) {
  unsigned base = 10;
  if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
      digit_value(text[2], 16) >= 0) {
    base = 16;
    text.remove_prefix(2);
  } else if (text[0] == '0') {
    base = 8;
  }
  std::uint64_t value = 0;
  bool too_big = false;
  while (!text.empty() && digit_value(text.front(), base) >= 0) {
    value = value * base + static_cast<unsigned>(digit_value(text.front(), base));
    if (value > 0xFFFFFFFFu) too_big = true, value = 0x100000000u;
    text.remove_prefix(1);
  }
  if (too_big) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// --- Dotted decimal -----------------------------------------------------------

// A decimal number of at most `digits` digits, no sign, no blanks.
std::optional<unsigned> parse_decimal(std::string_view text, std::size_t digits) {
  if (text.empty() || text.size() > digits) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (!is_ascii_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

}  // namespace

std::optional<std::uint32_t> parse_url_ipv4(std::string_view input) {
  input = without_trailing_dot(input);
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = input.find('.', start);
    const std::string_view part =
        input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (count == numbers.size()) return std::nullopt;  // more than four parts
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const std::uint64_t last = numbers[count - 1];
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
  std::uint64_t address = last;
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

bool is_url_ipv4_number(std::string_view part) { return parse_ipv4_number(part).has_value(); }

std::optional<std::uint32_t> parse_inet_aton_ipv4(std::string_view text) {
  // a.b.c.d, a.b.c (c of 16 bits), a.b (b of 24 bits) or a (32 bits).
  std::array<std::uint32_t, 4> parts{};
  std::size_t count = 0;
  for (;;) {
    if (text.empty() || !is_ascii_digit(text.front())) return std::nullopt;
    const std::optional<std::uint32_t> part = read_part(text);
    if (!part) return std::nullopt;
    parts[count++] = *part;
    if (text.empty()) break;
    if (text.front() != '.' || count == 4) return std::nullopt;
    text.remove_prefix(1);
  }
  constexpr std::array<std::uint32_t, 4> kLastMax = {0xFFFFFFFFu, 0xFFFFFFu, 0xFFFFu, 0xFFu};
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (parts[i] > 0xFF) return std::nullopt;
  }
  if (parts[count - 1] > kLastMax[count - 1]) return std::nullopt;
  std::uint32_t value = parts[count - 1];
  for (std::size_t i = 0; i + 1 < count; ++i) value |= parts[i] << (24 - 8 * i);
  return value;
}

std::optional<std::uint32_t> parse_dotted_decimal_ipv4(std::string_view text) {
  std::uint32_t address = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t end = i < 3 ? text.find('.') : text.size();
    if (end == std::string_view::npos) return std::nullopt;
    const auto octet = parse_decimal(text.substr(0, end), 3);
    if (!octet || *octet > 255) return std::nullopt;
    address = address << 8 | *octet;
    text.remove_prefix(i < 3 ? end + 1 : end);
  }
  return address;
}

}  // namespace tarlix::text
