// EUC-KR (the unified Hangul code of index EUC-KR): a lead byte 0x81..0xFE
// and a trail byte 0x41..0xFE.
#include <cstdint>

#include "encoding/decoders.hpp"
#include "encoding/tables/euc_kr_tables.hpp"
#include "encoding/utf8_output.hpp"

namespace tarlix::encoding::detail {

std::string decode_euc_kr(std::string_view bytes) {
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
    if (lead == 0x80 || lead == 0xFF || i + 1 == size) {
      out = put_replacement(out);
      ++i;
      continue;
    }
    const unsigned char trail = in[i + 1];
    char32_t code_point = 0;
    if (trail >= 0x41 && trail <= 0xFE) {
      const std::uint32_t pointer = (lead - 0x81u) * 190 + (trail - 0x41u);
      if (pointer < tables::kEucKrIndex.size()) code_point = tables::kEucKrIndex[pointer];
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
