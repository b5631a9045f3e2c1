// The single-byte encodings and x-user-defined: ASCII bytes stand for
// themselves, each byte from 0x80 on for one code point of a table.
#include "encoding/byte_decoder.hpp"
#include "encoding/decoders.hpp"

namespace tarlix::encoding::detail {
namespace {

// Decodes with `high_byte(byte)` giving the code point of a byte from 0x80
// on, or 0 for an unassigned byte.
template <typename HighByte>
std::string decode_high_bytes(std::string_view bytes, HighByte high_byte) {
  return decode_bytewise(bytes, kMaxUtf8Length,
                         [&](const unsigned char* in, std::size_t, std::size_t& i, char* out) {
                           const char32_t code_point = high_byte(in[i++]);
                           return code_point != 0 ? put_code_point(out, code_point)
                                                  : put_replacement(out);
                         });
}

}  // namespace

std::string decode_single_byte(std::string_view bytes, const tables::SingleByteTable& table) {
  return decode_high_bytes(bytes, [&table](unsigned char byte) -> char32_t { return table[byte - 0x80]; });
}

std::string decode_x_user_defined(std::string_view bytes) {
  return decode_high_bytes(bytes, [](unsigned char byte) -> char32_t { return 0xF780 + byte - 0x80; });
}

}  // namespace tarlix::encoding::detail
