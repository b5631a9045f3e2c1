// Big5 (with the HKSCS extensions of index Big5): a lead byte 0x81..0xFE and
// a trail byte 0x40..0x7E or 0xA1..0xFE. Four pointers stand for a letter
// with a combining mark, the only two-code-point characters of the index.
#include <cstdint>

#include "encoding/byte_decoder.hpp"
#include "encoding/tables/big5_tables.hpp"

namespace tarlix::encoding::detail {
namespace {

char32_t big5_code_point(std::uint32_t pointer) {
  if (pointer < tables::kBig5FirstPointer) return 0;
  const std::uint32_t slot = pointer - tables::kBig5FirstPointer;
  if (slot >= tables::kBig5Index.size()) return 0;
  const char32_t low = tables::kBig5Index[slot];
  if (low == 0) return 0;
  const bool plane2 = (tables::kBig5Plane2[slot / 64] >> (slot % 64)) & 1;
  return plane2 ? 0x20000 | low : low;
}

// The two code points of a pointer that decodes to a letter and a
// combining mark, or nullptr for any other pointer.
const char32_t* letter_with_mark(std::uint32_t pointer) {
  static constexpr char32_t kPairs[4][2] = {
      {0x00CA, 0x0304}, {0x00CA, 0x030C}, {0x00EA, 0x0304}, {0x00EA, 0x030C}};
  switch (pointer) {
    case 1133:
      return kPairs[0];
    case 1135:
      return kPairs[1];
    case 1164:
      return kPairs[2];
    case 1166:
      return kPairs[3];
    default:
      return nullptr;
  }
}

struct Big5 {
  static constexpr bool kAsciiCompatible = true;

  char* step(Pass& pass, std::size_t& i, char* out) const {
    const unsigned char lead = pass.in[i];
    if (lead == 0x80 || lead == 0xFF) return put_single_error(pass, out, i);
    if (i + 1 == pass.size) return cut_off(pass, out, i);
    const unsigned char trail = pass.in[i + 1];
    char32_t code_point = 0;
    if (in_range(trail, 0x40, 0x7E) || in_range(trail, 0xA1, 0xFE)) {
      const unsigned offset = trail < 0x7F ? 0x40 : 0x62;
      const std::uint32_t pointer = (lead - 0x81u) * 157 + (trail - offset);
      if (const char32_t* pair = letter_with_mark(pointer)) {
        i += 2;
        return put_code_point(put_code_point(out, pair[0]), pair[1]);
      }
      code_point = big5_code_point(pointer);
    }
    return put_double_byte(pass, out, code_point, trail, i);
  }
};

}  // namespace

std::unique_ptr<ChunkDecoder> make_big5_decoder() { return make_sequence_decoder<Big5>(); }

}  // namespace tarlix::encoding::detail
