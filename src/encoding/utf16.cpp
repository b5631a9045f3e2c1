// UTF-16BE and UTF-16LE. A lone surrogate becomes U+FFFD; after a lead
// surrogate that is not followed by a trail surrogate, the next code unit
// is decoded afresh. An odd byte or a lead surrogate left over at the end
// gives a single U+FFFD.
#include "encoding/decoders.hpp"
#include "encoding/utf8_output.hpp"

namespace tarlix::encoding::detail {

std::string decode_utf16(std::string_view bytes, bool big_endian) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  auto unit_at = [&](std::size_t i) -> char32_t {
    return big_endian ? (char32_t{in[i]} << 8) | in[i + 1] : (char32_t{in[i + 1]} << 8) | in[i];
  };

  Utf8Output output(size + size / 2 + 16);
  char* out = output.begin();
  std::size_t i = 0;
  while (i + 1 < size) {
    out = output.reserve(out, kMaxUtf8Length);
    const char32_t unit = unit_at(i);
    if (unit < 0xD800 || unit > 0xDFFF) {
      out = put_code_point(out, unit);
      i += 2;
    } else if (unit >= 0xDC00) {
      out = put_replacement(out);
      i += 2;
    } else if (i + 3 < size) {
      const char32_t trail = unit_at(i + 2);
      if (trail >= 0xDC00 && trail <= 0xDFFF) {
        out = put_code_point(out, 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00));
        i += 4;
      } else {
        out = put_replacement(out);
        i += 2;
      }
    } else {
      // A lead surrogate with nothing or a single byte after it.
      out = put_replacement(out);
      i = size;
    }
  }
  if (i < size) {
    out = output.reserve(out, 3);
    out = put_replacement(out);
  }
  return std::move(output).finish(out);
}

}  // namespace tarlix::encoding::detail
