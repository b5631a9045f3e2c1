// The single-byte encodings and x-user-defined: ASCII bytes stand for
// themselves, each byte from 0x80 on for one code point of a table.

#include "encoding/decoders.hpp"
#include "encoding/utf8_output.hpp"

namespace tarlix::encoding::detail {
namespace {

// Decodes with `high_byte(byte)` giving the code point of a byte from 0x80
// on, or 0 for an unassigned byte.
template <typename HighByte>
std::string decode_bytewise(std::string_view bytes, HighByte high_byte) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  Utf8Output output(size + size / 2 + 16);
  char* out = output.begin();
  std::size_t i = 0;
  while (i < size) {
    if (in[i] < 0x80) {
      out = copy_ascii_run(output, out, in, i, size);
      continue;
    }
    out = output.reserve(out, kMaxUtf8Length);
    const char32_t code_point = high_byte(in[i]);
    out = code_point != 0 ? put_code_point(out, code_point) : put_replacement(out);
    ++i;
  }
  return std::move(output).finish(out);
}

}  // namespace

std::string decode_single_byte(std::string_view bytes, const tables::SingleByteTable& table) {
  return decode_bytewise(bytes, [&table](unsigned char byte) -> char32_t { return table[byte - 0x80]; });
}

std::string decode_x_user_defined(std::string_view bytes) {
  return decode_bytewise(bytes, [](unsigned char byte) -> char32_t { return 0xF780 + byte - 0x80; });
}

}  // namespace tarlix::encoding::detail
