#include "url/utf8.hpp"

#include <cstdint>

namespace tarlix::url {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Walks `text` as the Encoding Standard's UTF-8 decoder does, calling
// `well_formed(begin, end)` for each well-formed sequence and `ill_formed()`
// for each maximal ill-formed subpart. Returns early with false when a
// callback does.
template <typename WellFormed, typename IllFormed>
bool walk_utf8(std::string_view text, WellFormed well_formed, IllFormed ill_formed) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byte(i);
    if (lead < 0x80) {
      if (!well_formed(i, i + 1)) return false;
      ++i;
      continue;
    }
    std::size_t needed = 0;
    std::uint8_t lower = 0x80, upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      if (lead == 0xE0) lower = 0xA0;
      if (lead == 0xED) upper = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      if (lead == 0xF0) lower = 0x90;
      if (lead == 0xF4) upper = 0x8F;
    } else {
      if (!ill_formed()) return false;
      ++i;
      continue;
    }
    std::size_t seen = 0;
    std::size_t k = i + 1;
    while (seen < needed && k < n && byte(k) >= lower && byte(k) <= upper) {
      lower = 0x80;
      upper = 0xBF;
      ++seen;
      ++k;
    }
    if (seen == needed) {
      if (!well_formed(i, k)) return false;
    } else if (!ill_formed()) {
      return false;
    }
    i = k;  // an unexpected byte is read again as the start of a sequence
  }
  return true;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  // Most text is ASCII: skip it before walking the rest.
  std::size_t ascii = 0;
  while (ascii < text.size() && static_cast<std::uint8_t>(text[ascii]) < 0x80) ++ascii;
  text.remove_prefix(ascii);
  return walk_utf8(
      text, [](std::size_t, std::size_t) { return true; }, [] { return false; });
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  walk_utf8(
      text,
      [&](std::size_t begin, std::size_t end) {
        out.append(text.substr(begin, end - begin));
        return true;
      },
      [&] {
        out.append(kReplacement);
        return true;
      });
  return out;
}

}  // namespace tarlix::url
