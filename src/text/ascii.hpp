// ASCII helpers: byte sets, character classes, case mapping and trimming.
//
// The one home for these helpers in tarlix. Every function looks at bytes,
// treats only A-Z and a-z as letters and never consults the C locale, so the
// answers are the same on every platform. Trimming takes the set of bytes to
// remove, so that each caller names the whitespace it means:
//
//   std::string_view value = text::trim(field, text::kHttpWhitespace);
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tarlix::text {

/// A set of byte values, built at compile time.
class ByteSet {
 public:
  /// The set of the bytes of `chars`.
  constexpr explicit ByteSet(std::string_view chars) {
    for (char c : chars) add(static_cast<unsigned char>(c));
  }
  /// This set plus the bytes from `first` to `last` inclusive.
  constexpr ByteSet with_range(unsigned char first, unsigned char last) const {
    ByteSet set = *this;
    for (unsigned c = first; c <= last; ++c) set.add(static_cast<unsigned char>(c));
    return set;
  }
  constexpr bool contains(unsigned char c) const { return ((bits_[c >> 6] >> (c & 63)) & 1) != 0; }
  constexpr bool contains(char c) const { return contains(static_cast<unsigned char>(c)); }

 private:
  constexpr void add(unsigned char c) { bits_[c >> 6] |= std::uint64_t{1} << (c & 63); }
  std::array<std::uint64_t, 4> bits_{};
};

/// ASCII whitespace as the WHATWG standards define it: tab, line feed, form
/// feed, carriage return and space.
inline constexpr ByteSet kAsciiWhitespace{"\t\n\f\r "};
/// HTTP whitespace: tab, line feed, carriage return and space.
inline constexpr ByteSet kHttpWhitespace{"\t\n\r "};
/// HTTP tab or space.
inline constexpr ByteSet kTabOrSpace{"\t "};
/// The C0 controls (U+0000 to U+001F) and space.
inline constexpr ByteSet kC0ControlOrSpace = ByteSet("").with_range(0x00, 0x20);

// Character classes. Each takes a byte value, or -1 for the end of input,
// which belongs to no class.
constexpr bool is_ascii_upper(int c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_ascii_lower(int c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_ascii_alpha(int c) { return is_ascii_upper(c) || is_ascii_lower(c); }
constexpr bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alphanumeric(int c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
constexpr bool is_ascii_hex_digit(int c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/// `c` with A-Z mapped to a-z; every other byte unchanged.
constexpr char ascii_lower(char c) {
  return is_ascii_upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

/// The value of a hexadecimal digit (0 to 15). Requires is_ascii_hex_digit(c).
constexpr int hex_value(int c) {
  if (is_ascii_digit(c)) return c - '0';
  return ascii_lower(static_cast<char>(c)) - 'a' + 10;
}

/// `text` with A-Z replaced by a-z.
std::string ascii_lowercase(std::string_view text);

/// True when `a` and `b` are equal once A-Z are mapped to a-z.
constexpr bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

/// `text` without the bytes of `set` at its start.
constexpr std::string_view trim_start(std::string_view text, const ByteSet& set) {
  while (!text.empty() && set.contains(text.front())) text.remove_prefix(1);
  return text;
}

/// `text` without the bytes of `set` at its end.
constexpr std::string_view trim_end(std::string_view text, const ByteSet& set) {
  while (!text.empty() && set.contains(text.back())) text.remove_suffix(1);
  return text;
}

/// `text` without the bytes of `set` at either end.
constexpr std::string_view trim(std::string_view text, const ByteSet& set) {
  return trim_end(trim_start(text, set), set);
}

/// Calls `take` with each item of `list` separated by `separator`, the
/// bytes of `blanks` around it removed; empty items included ("" is one
/// empty item, "a," two items).
template <typename Take>
constexpr void for_each_item(std::string_view list, char separator, const ByteSet& blanks,
                             Take&& take) {
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(separator, start);
    if (end == std::string_view::npos) end = list.size();
    take(trim(list.substr(start, end - start), blanks));
    start = end + 1;
  }
}

/// The position of the first byte of `text` from `from` on that is in
/// `stops`, or text.size().
constexpr std::size_t find_first_in(std::string_view text, std::size_t from, const ByteSet& stops) {
  while (from < text.size() && !stops.contains(text[from])) ++from;
  return from;
}

/// Number of ASCII bytes (below 0x80) at the start of the `size` bytes at
/// `bytes`. Reads eight bytes at a time: nearly every page is mostly ASCII
/// markup, and every decoder passes such runs through as they are.
inline std::size_t ascii_prefix_length(const unsigned char* bytes, std::size_t size) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  const auto load = [](const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  };
  std::size_t i = 0;
  while (i + 32 <= size) {
    const std::uint64_t any =
        load(bytes + i) | load(bytes + i + 8) | load(bytes + i + 16) | load(bytes + i + 24);
    if (any & kHighBits) break;
    i += 32;
  }
  while (i + 8 <= size) {
    const std::uint64_t high = load(bytes + i) & kHighBits;
    if (high) {
      // The lowest set bit belongs to the first byte in memory on a
      // little-endian machine, the highest on a big-endian one.
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(high)
                                                                 : std::countl_zero(high);
      return i + static_cast<std::size_t>(bit / 8);
    }
    i += 8;
  }
  while (i < size && bytes[i] < 0x80) ++i;
  return i;
}

/// True when every byte of `text` is below 0x80.
inline bool is_ascii(std::string_view text) {
  return ascii_prefix_length(reinterpret_cast<const unsigned char*>(text.data()), text.size()) ==
         text.size();
}

}  // namespace tarlix::text
