// The decoders behind decode(), one per family of encodings. Each decodes a
// whole byte stream that carries no byte order mark to well-formed UTF-8,
// turning malformed input into U+FFFD as the WHATWG Encoding Standard's
// decoder for that encoding does.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "encoding/tables/single_byte_tables.hpp"

namespace tarlix::encoding::detail {

/// Length of the longest prefix of `bytes` that is well-formed UTF-8 and
/// does not end inside a sequence.
std::size_t valid_utf8_prefix_length(std::string_view bytes);

/// UTF-8; valid input is returned in its own buffer.
std::string decode_utf8(std::string bytes);

/// UTF-16BE (`big_endian`) or UTF-16LE.
std::string decode_utf16(std::string_view bytes, bool big_endian);

/// A single-byte encoding given by its table of the bytes 0x80 to 0xFF.
std::string decode_single_byte(std::string_view bytes, const tables::SingleByteTable& table);

/// x-user-defined: bytes 0x80 to 0xFF become U+F780 to U+F7FF.
std::string decode_x_user_defined(std::string_view bytes);

/// gb18030, which is also the decoder of GBK.
std::string decode_gb18030(std::string_view bytes);

std::string decode_big5(std::string_view bytes);
std::string decode_euc_jp(std::string_view bytes);
std::string decode_iso_2022_jp(std::string_view bytes);
std::string decode_shift_jis(std::string_view bytes);
std::string decode_euc_kr(std::string_view bytes);

/// The replacement encoding: one U+FFFD for any non-empty input.
std::string decode_replacement(std::string_view bytes);

}  // namespace tarlix::encoding::detail
