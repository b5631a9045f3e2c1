// Finding runs of ASCII bytes eight bytes at a time: nearly every page is
// mostly ASCII markup, and every decoder passes such runs through as they
// are.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarlix::encoding::detail {

inline std::uint64_t load_word(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

/// Number of ASCII bytes (below 0x80) at the start of the `size` bytes at
/// `bytes`.
inline std::size_t ascii_prefix_length(const unsigned char* bytes, std::size_t size) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  std::size_t i = 0;
  while (i + 32 <= size) {
    const std::uint64_t any = load_word(bytes + i) | load_word(bytes + i + 8) |
                              load_word(bytes + i + 16) | load_word(bytes + i + 24);
    if (any & kHighBits) break;
    i += 32;
  }
  while (i + 8 <= size) {
    const std::uint64_t high = load_word(bytes + i) & kHighBits;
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

}  // namespace tarlix::encoding::detail
