// UTF-8 validation and decoding. One validator serves the in-place check of
// page bodies, the compliance check and the decoder, which only does real
// work from the first malformed sequence on.
#include <cstring>

#include "encoding/ascii.hpp"
#include "encoding/decoders.hpp"
#include "encoding/encoding.hpp"
#include "encoding/utf8_output.hpp"

namespace tarlix::encoding {
namespace detail {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The bounds of the second byte of a sequence: narrower than 80..BF after
// E0 (no overlong forms), ED (no surrogates), F0 (no overlong forms) and
// F4 (nothing above U+10FFFF).
unsigned char second_byte_low(unsigned char lead) {
  return lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
}
unsigned char second_byte_high(unsigned char lead) {
  return lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
}

// Continuation bytes a lead byte announces; 0 for a byte that cannot start
// a sequence (a continuation byte, C0, C1, F5..FF).
std::size_t continuation_count(unsigned char lead) {
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return 1;
  if (lead < 0xF0) return 2;
  if (lead < 0xF5) return 3;
  return 0;
}

// Length of the well-formed multi-byte sequence at `p` (`p[0]` >= 0x80),
// or 0 when it is malformed or cut off by the end.
std::size_t sequence_length(const unsigned char* p, std::size_t available) {
  const unsigned char lead = p[0];
  const std::size_t more = continuation_count(lead);
  if (more == 0 || available <= more) return 0;
  if (p[1] < second_byte_low(lead) || p[1] > second_byte_high(lead)) return 0;
  for (std::size_t k = 2; k <= more; ++k) {
    if (!is_continuation(p[k])) return 0;
  }
  return more + 1;
}

// Length of the maximal subpart at the start of a malformed sequence: the
// lead byte and the continuation bytes that could still have completed
// it. The whole subpart becomes one U+FFFD; the byte after it is decoded
// afresh.
std::size_t maximal_subpart_length(const unsigned char* p, std::size_t available) {
  const unsigned char lead = p[0];
  const std::size_t more = continuation_count(lead);
  if (more == 0) return 1;
  std::size_t length = 1;
  while (length <= more && length < available) {
    const unsigned char byte = p[length];
    const bool fits = length == 1
                          ? byte >= second_byte_low(lead) && byte <= second_byte_high(lead)
                          : is_continuation(byte);
    if (!fits) break;
    ++length;
  }
  return length;
}

}  // namespace

std::size_t valid_utf8_prefix_length(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    if (bytes[i] < 0x80) {
      i += ascii_prefix_length(bytes + i, size - i);
      if (i == size) break;
    }
    const std::size_t length = sequence_length(bytes + i, size - i);
    if (length == 0) return i;
    i += length;
  }
  return size;
}

std::string decode_utf8(std::string bytes) {
  std::size_t valid = valid_utf8_prefix_length(bytes);
  if (valid == bytes.size()) return bytes;

  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  Utf8Output output(size + size / 8 + 16);
  char* out = output.begin();
  std::size_t i = 0;
  for (;;) {
    out = output.reserve(out, valid);
    std::memcpy(out, in + i, valid);
    out += valid;
    i += valid;
    if (i == size) break;
    out = output.reserve(out, 3);
    out = put_replacement(out);
    i += maximal_subpart_length(in + i, size - i);
    valid = valid_utf8_prefix_length(std::string_view(bytes).substr(i));
  }
  return std::move(output).finish(out);
}

}  // namespace detail

bool is_valid_utf8(std::string_view bytes) {
  return detail::valid_utf8_prefix_length(bytes) == bytes.size();
}

bool is_utf8_compliant(std::string_view text) {
  return !text.starts_with("\xEF\xBB\xBF") && is_valid_utf8(text);
}

}  // namespace tarlix::encoding
