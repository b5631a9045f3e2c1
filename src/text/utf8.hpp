// UTF-8 well-formedness: validation at memory speed, the length of one
// sequence, and repair of ill-formed text the way the Encoding Standard's
// UTF-8 decoder repairs it.
//
// Well-formed means: no overlong forms, no surrogates (U+D800 to U+DFFF), no
// code points above U+10FFFF, and no sequence cut off by the end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarlix::text {

/// Length of the longest prefix of `text` that is well-formed UTF-8 and does
/// not end inside a sequence. Runs of ASCII are skipped eight bytes at a time.
std::size_t valid_utf8_prefix_length(std::string_view text);

/// True when `text` is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

namespace detail {

inline bool is_utf8_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Continuation bytes a lead byte announces; 0 for a byte that cannot start
// a sequence (a continuation byte, C0, C1, F5..FF).
inline std::size_t utf8_continuation_count(unsigned char lead) {
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return 1;
  if (lead < 0xF0) return 2;
  if (lead < 0xF5) return 3;
  return 0;
}

// The bounds of the second byte of a sequence: narrower than 80..BF after
// E0 (no overlong forms), ED (no surrogates), F0 (no overlong forms) and
// F4 (nothing above U+10FFFF).
inline unsigned char utf8_second_byte_low(unsigned char lead) {
  return lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
}
inline unsigned char utf8_second_byte_high(unsigned char lead) {
  return lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
}

}  // namespace detail

/// Length of the well-formed multi-byte sequence at `p` (`p[0]` >= 0x80,
/// `available` >= 1 bytes readable), or 0 when it is ill-formed or cut off
/// by the end of the `available` bytes.
inline std::size_t utf8_sequence_length(const unsigned char* p, std::size_t available) {
  using namespace detail;
  const unsigned char lead = p[0];
  const std::size_t more = utf8_continuation_count(lead);
  if (more == 0 || available <= more) return 0;
  if (p[1] < utf8_second_byte_low(lead) || p[1] > utf8_second_byte_high(lead)) return 0;
  if (more >= 2 && !is_utf8_continuation(p[2])) return 0;
  if (more == 3 && !is_utf8_continuation(p[3])) return 0;
  return more + 1;
}

/// Length of the maximal ill-formed subpart at `p` (`p[0]` >= 0x80,
/// `available` >= 1): the lead byte and the continuation bytes that could
/// still have completed it, at least 1. The Encoding Standard's decoder
/// turns each such subpart into one U+FFFD and reads the byte after it
/// afresh.
std::size_t utf8_maximal_subpart_length(const unsigned char* p, std::size_t available);

/// The longest prefix of `text` of at most `max_bytes` bytes that does not end
/// inside a well-formed character: a cut that would split one is moved back
/// to the character's start. `text` itself when it is not longer.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

/// `text` with every maximal ill-formed subpart replaced by U+FFFD.
/// Well-formed text comes back unchanged.
std::string to_valid_utf8(std::string_view text);

}  // namespace tarlix::text
