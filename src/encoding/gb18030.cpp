// gb18030 (and GBK, which decodes the same way): ASCII, 0x80 for the euro
// sign, two-byte sequences through index gb18030, and four-byte sequences
// (lead, digit, lead, digit) through the ranges index.
#include <algorithm>
#include <cstdint>

#include "encoding/byte_decoder.hpp"
#include "encoding/tables/gb18030_tables.hpp"

namespace tarlix::encoding::detail {
namespace {

// The code point of a four-byte pointer, or 0 where the ranges assign none.
char32_t ranges_code_point(std::uint32_t pointer) {
  if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return 0;
  // The one pointer the ranges do not describe: it was moved out of the
  // private use area when its character gained a two-byte code.
  if (pointer == 7457) return 0xE7C7;
  const auto& ranges = tables::kGb18030Ranges;
  const auto after = std::upper_bound(
      ranges.begin(), ranges.end(), pointer,
      [](std::uint32_t p, const tables::Gb18030Range& range) { return p < range.pointer; });
  const auto& range = *(after - 1);
  return range.code_point + (pointer - range.pointer);
}

struct Gb18030 {
  static constexpr bool kAsciiCompatible = true;

  char* step(Pass& pass, std::size_t& i, char* out) const {
    const unsigned char* in = pass.in;
    const std::size_t size = pass.size;
    const unsigned char first = in[i];
    if (first == 0x80) {
      ++i;
      return put_code_point(out, 0x20AC);
    }
    if (first == 0xFF) return put_single_error(pass, out, i);
    if (i + 1 == size) return cut_off(pass, out, i);
    const unsigned char second = in[i + 1];
    if (in_range(second, 0x30, 0x39)) {
      // Four bytes. Whatever follows a sequence that breaks off is decoded
      // afresh from its second byte on.
      if (i + 2 == size) return cut_off(pass, out, i);
      const unsigned char third = in[i + 2];
      if (!in_range(third, 0x81, 0xFE)) return put_single_error(pass, out, i);
      if (i + 3 == size) return cut_off(pass, out, i);
      const unsigned char fourth = in[i + 3];
      if (!in_range(fourth, 0x30, 0x39)) return put_single_error(pass, out, i);
      const std::uint32_t pointer =
          (((first - 0x81u) * 10 + (second - 0x30u)) * 126 + (third - 0x81u)) * 10 +
          (fourth - 0x30u);
      const char32_t code_point = ranges_code_point(pointer);
      i += 4;
      return code_point != 0 ? put_code_point(out, code_point) : put_error(pass, out);
    }
    // Two bytes; an ASCII trail byte that does not complete a character is
    // decoded on its own.
    char32_t code_point = 0;
    if (in_range(second, 0x40, 0x7E) || in_range(second, 0x80, 0xFE)) {
      const unsigned offset = second < 0x7F ? 0x40 : 0x41;
      code_point = tables::kGb18030Index[(first - 0x81u) * 190 + (second - offset)];
    }
    return put_double_byte(pass, out, code_point, second, i);
  }
};

}  // namespace

std::unique_ptr<ChunkDecoder> make_gb18030_decoder() { return make_sequence_decoder<Gb18030>(); }

}  // namespace tarlix::encoding::detail
