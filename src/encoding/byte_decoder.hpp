// The loop that the byte-oriented decoders share: runs of ASCII bytes are
// copied through at once, and every other byte starts a sequence that the
// encoding's own step decodes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "encoding/utf8_output.hpp"

namespace tarlix::encoding::detail {

/// True when `byte` lies in [low, high].
constexpr bool in_range(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

/// Decodes `bytes` to UTF-8. At each byte from 0x80 on, `step(in, size, i,
/// out)` decodes the sequence that starts at `in[i]`: it moves `i` past the
/// bytes it consumed (at least one), writes at most `room` bytes at `out`
/// and returns the new cursor.
template <typename Step>
std::string decode_bytewise(std::string_view bytes, std::size_t room, Step step) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  Utf8Output output(size + size / 2 + 16);
  char* out = output.begin();
  std::size_t i = 0;
  while (i < size) {
    if (in[i] < 0x80) {
      out = copy_ascii_run(output, out, in, i, size);
      continue;
    }
    out = step(in, size, i, output.reserve(out, room));
  }
  return std::move(output).finish(out);
}

/// Ends a two-byte sequence whose lead was valid: writes `code_point`, or
/// U+FFFD when it is 0 (no character). A failed sequence consumes its trail
/// byte too, except an ASCII one, which is decoded on its own.
inline char* put_double_byte(char* out, char32_t code_point, unsigned char trail, std::size_t& i) {
  if (code_point != 0) {
    i += 2;
    return put_code_point(out, code_point);
  }
  i += trail < 0x80 ? 1 : 2;
  return put_replacement(out);
}

/// Writes U+FFFD for the one byte at `i` and moves past it.
inline char* put_single_error(char* out, std::size_t& i) {
  ++i;
  return put_replacement(out);
}

}  // namespace tarlix::encoding::detail
