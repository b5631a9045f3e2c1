// EUC-KR (the unified Hangul code of index EUC-KR): a lead byte 0x81..0xFE
// and a trail byte 0x41..0xFE.
#include <cstdint>

#include "encoding/byte_decoder.hpp"
#include "encoding/decoders.hpp"
#include "encoding/tables/euc_kr_tables.hpp"

namespace tarlix::encoding::detail {

std::string decode_euc_kr(std::string_view bytes) {
  return decode_bytewise(bytes, kMaxUtf8Length,
                         [](const unsigned char* in, std::size_t size, std::size_t& i, char* out) {
    const unsigned char lead = in[i];
    if (lead == 0x80 || lead == 0xFF || i + 1 == size) return put_single_error(out, i);
    const unsigned char trail = in[i + 1];
    char32_t code_point = 0;
    if (in_range(trail, 0x41, 0xFE)) {
      const std::uint32_t pointer = (lead - 0x81u) * 190 + (trail - 0x41u);
      if (pointer < tables::kEucKrIndex.size()) code_point = tables::kEucKrIndex[pointer];
    }
    return put_double_byte(out, code_point, trail, i);
  });
}

}  // namespace tarlix::encoding::detail
