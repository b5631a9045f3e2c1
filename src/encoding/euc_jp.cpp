// EUC-JP: JIS X 0208 in two bytes 0xA1..0xFE, half-width katakana after
// 0x8E, and JIS X 0212 in three bytes after 0x8F.
#include "encoding/byte_decoder.hpp"
#include "encoding/jis_index.hpp"

namespace tarlix::encoding::detail {
namespace {

struct EucJp {
  static constexpr bool kAsciiCompatible = true;

  char* step(Pass& pass, std::size_t& i, char* out) const {
    const unsigned char* in = pass.in;
    const unsigned char lead = in[i];
    const bool starts_sequence = lead == 0x8E || lead == 0x8F || in_range(lead, 0xA1, 0xFE);
    if (!starts_sequence) return put_single_error(pass, out, i);
    if (i + 1 == pass.size) return cut_off(pass, out, i);
    const unsigned char second = in[i + 1];
    if (lead == 0x8E && in_range(second, 0xA1, 0xDF)) {
      i += 2;
      return put_code_point(out, 0xFF61 - 0xA1 + second);
    }
    // The bytes that fail to complete a character are consumed, except an
    // ASCII byte, which is decoded on its own.
    if (lead == 0x8F && in_range(second, 0xA1, 0xFE)) {
      if (i + 2 == pass.size) return cut_off(pass, out, i);
      const unsigned char third = in[i + 2];
      const char32_t code_point = in_range(third, 0xA1, 0xFE)
                                      ? jis0212_code_point((second - 0xA1u) * 94 + (third - 0xA1u))
                                      : 0;
      if (code_point != 0) {
        i += 3;
        return put_code_point(out, code_point);
      }
      i += third < 0x80 ? 2 : 3;
      return put_error(pass, out);
    }
    const char32_t code_point = in_range(lead, 0xA1, 0xFE) && in_range(second, 0xA1, 0xFE)
                                    ? jis0208_code_point((lead - 0xA1u) * 94 + (second - 0xA1u))
                                    : 0;
    return put_double_byte(pass, out, code_point, second, i);
  }
};

}  // namespace

std::unique_ptr<ChunkDecoder> make_euc_jp_decoder() { return make_sequence_decoder<EucJp>(); }

}  // namespace tarlix::encoding::detail
