// EUC-JP: JIS X 0208 in two bytes 0xA1..0xFE, half-width katakana after
// 0x8E, and JIS X 0212 in three bytes after 0x8F.

#include "encoding/decoders.hpp"
#include "encoding/jis_index.hpp"
#include "encoding/utf8_output.hpp"

namespace tarlix::encoding::detail {
namespace {

bool in_range(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

}  // namespace

std::string decode_euc_jp(std::string_view bytes) {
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
    const bool starts_sequence = lead == 0x8E || lead == 0x8F || in_range(lead, 0xA1, 0xFE);
    if (!starts_sequence || i + 1 == size) {
      out = put_replacement(out);
      ++i;
      continue;
    }
    const unsigned char second = in[i + 1];
    if (lead == 0x8E && in_range(second, 0xA1, 0xDF)) {
      out = put_code_point(out, 0xFF61 - 0xA1 + second);
      i += 2;
      continue;
    }
    // The bytes that fail to complete a character are consumed, except an
    // ASCII byte, which is decoded on its own.
    if (lead == 0x8F && in_range(second, 0xA1, 0xFE)) {
      if (i + 2 == size) {
        out = put_replacement(out);
        i = size;
        continue;
      }
      const unsigned char third = in[i + 2];
      const char32_t code_point =
          in_range(third, 0xA1, 0xFE) ? jis0212_code_point((second - 0xA1u) * 94 + (third - 0xA1u)) : 0;
      if (code_point != 0) {
        out = put_code_point(out, code_point);
        i += 3;
      } else {
        out = put_replacement(out);
        i += third < 0x80 ? 2 : 3;
      }
      continue;
    }
    const char32_t code_point = in_range(lead, 0xA1, 0xFE) && in_range(second, 0xA1, 0xFE)
                                    ? jis0208_code_point((lead - 0xA1u) * 94 + (second - 0xA1u))
                                    : 0;
    if (code_point != 0) {
      out = put_code_point(out, code_point);
      i += 2;
    } else {
      out = put_replacement(out);
      i += second < 0x80 ? 1 : 2;
    }
  }
  return std::move(output).finish(out);
}

}  // namespace tarlix::encoding::detail
