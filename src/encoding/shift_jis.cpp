// Shift_JIS: ASCII and 0x80 as themselves, half-width katakana in one byte
// 0xA1..0xDF, JIS X 0208 (with the IBM and NEC extensions of index jis0208)
// in two bytes, and the user-defined area of rows 95..114 as private use
// code points.
#include <cstdint>

#include "encoding/decoders.hpp"
#include "encoding/jis_index.hpp"
#include "encoding/utf8_output.hpp"

namespace tarlix::encoding::detail {

std::string decode_shift_jis(std::string_view bytes) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  Utf8Output output(size + size / 2 + 16);
  char* out = output.begin();
  std::size_t i = 0;
  while (i < size) {
    const unsigned char lead = in[i];
    if (lead < 0x80) {
      out = copy_ascii_run(output, out, in, i, size);
      continue;
    }
    out = output.reserve(out, kMaxUtf8Length);
    if (lead == 0x80) {
      out = put_code_point(out, 0x80);
      ++i;
      continue;
    }
    if (lead >= 0xA1 && lead <= 0xDF) {
      out = put_code_point(out, 0xFF61 - 0xA1 + lead);
      ++i;
      continue;
    }
    const bool is_lead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    if (!is_lead || i + 1 == size) {
      out = put_replacement(out);
      ++i;
      continue;
    }
    const unsigned char trail = in[i + 1];
    char32_t code_point = 0;
    if ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC)) {
      const unsigned offset = trail < 0x7F ? 0x40 : 0x41;
      const unsigned lead_offset = lead < 0xA0 ? 0x81 : 0xC1;
      const std::uint32_t pointer = (lead - lead_offset) * 188 + (trail - offset);
      code_point = pointer >= 8836 && pointer <= 10715 ? 0xE000 - 8836 + pointer
                                                       : jis0208_code_point(pointer);
    }
    if (code_point != 0) {
      out = put_code_point(out, code_point);
      i += 2;
    } else {
      out = put_replacement(out);
      i += trail < 0x80 ? 1 : 2;
    }
  }
  return std::move(output).finish(out);
}

}  // namespace tarlix::encoding::detail
