// EUC-JP: JIS X 0208 in two bytes 0xA1..0xFE, half-width katakana after
// 0x8E, and JIS X 0212 in three bytes after 0x8F.

#include "encoding/byte_decoder.hpp"
#include "encoding/decoders.hpp"
#include "encoding/jis_index.hpp"

namespace tarlix::encoding::detail {

std::string decode_euc_jp(std::string_view bytes) {
  return decode_bytewise(bytes, kMaxUtf8Length,
                         [](const unsigned char* in, std::size_t size, std::size_t& i, char* out) {
    const unsigned char lead = in[i];
    const bool starts_sequence = lead == 0x8E || lead == 0x8F || in_range(lead, 0xA1, 0xFE);
    if (!starts_sequence || i + 1 == size) return put_single_error(out, i);
    const unsigned char second = in[i + 1];
    if (lead == 0x8E && in_range(second, 0xA1, 0xDF)) {
      i += 2;
      return put_code_point(out, 0xFF61 - 0xA1 + second);
    }
    // The bytes that fail to complete a character are consumed, except an
    // ASCII byte, which is decoded on its own.
    if (lead == 0x8F && in_range(second, 0xA1, 0xFE)) {
      if (i + 2 == size) {
        i = size;
        return put_replacement(out);
      }
      const unsigned char third = in[i + 2];
      const char32_t code_point =
          in_range(third, 0xA1, 0xFE) ? jis0212_code_point((second - 0xA1u) * 94 + (third - 0xA1u)) : 0;
      if (code_point != 0) {
        i += 3;
        return put_code_point(out, code_point);
      }
      i += third < 0x80 ? 2 : 3;
      return put_replacement(out);
    }
    const char32_t code_point = in_range(lead, 0xA1, 0xFE) && in_range(second, 0xA1, 0xFE)
                                    ? jis0208_code_point((lead - 0xA1u) * 94 + (second - 0xA1u))
                                    : 0;
    return put_double_byte(out, code_point, second, i);
  });
}

}  // namespace tarlix::encoding::detail
