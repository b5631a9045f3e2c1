// Big5 (with the HKSCS extensions of index Big5): a lead byte 0x81..0xFE and
// a trail byte 0x40..0x7E or 0xA1..0xFE. Four pointers stand for a letter
// with a combining mark, the only two-code-point characters of the index.
#include <cstdint>

#include "encoding/decoders.hpp"
#include "encoding/tables/big5_tables.hpp"
#include "encoding/utf8_output.hpp"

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
    case 1133: return kPairs[0];
    case 1135: return kPairs[1];
    case 1164: return kPairs[2];
    case 1166: return kPairs[3];
    default: return nullptr;
  }
}

}  // namespace

std::string decode_big5(std::string_view bytes) {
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
    out = output.reserve(out, 2 * kMaxUtf8Length);
    if (lead == 0x80 || lead == 0xFF || i + 1 == size) {
      out = put_replacement(out);
      ++i;
      continue;
    }
    const unsigned char trail = in[i + 1];
    char32_t code_point = 0;
    if ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE)) {
      const unsigned offset = trail < 0x7F ? 0x40 : 0x62;
      const std::uint32_t pointer = (lead - 0x81u) * 157 + (trail - offset);
      if (const char32_t* pair = letter_with_mark(pointer)) {
        out = put_code_point(out, pair[0]);
        out = put_code_point(out, pair[1]);
        i += 2;
        continue;
      }
      code_point = big5_code_point(pointer);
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
