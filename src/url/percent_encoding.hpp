// Percent-encoding of URL components (the decoding is public: url.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarlix::url::detail {

/// The percent-encode sets of the URL Standard. Each names the ASCII bytes
/// that a component writes as %XX; every byte from 0x80 up is in every set,
/// so that a non-ASCII code point is written as its percent-encoded UTF-8.
enum class EncodeSet : std::uint8_t {
  C0Control = 1 << 0,     ///< C0 controls and DEL (opaque paths and hosts)
  Fragment = 1 << 1,      ///< C0Control plus space " < > `
  Query = 1 << 2,         ///< C0Control plus space " # < >
  SpecialQuery = 1 << 3,  ///< Query plus ' (queries of special URLs)
  Path = 1 << 4,          ///< Query plus ? ^ ` { }
  Userinfo = 1 << 5,      ///< Path plus / : ; = @ [ \ ] |
};

/// For each byte, the sets it belongs to (one bit per EncodeSet).
extern const std::array<std::uint8_t, 256> kEncodeSetTable;

/// True when `byte` is written as %XX in a component using `set`.
inline bool in_encode_set(unsigned char byte, EncodeSet set) {
  return (kEncodeSetTable[byte] & static_cast<std::uint8_t>(set)) != 0;
}

/// Appends `byte` to `out`, as %XX (upper-case hex) when it is in `set`.
void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set);

/// Appends each byte of `bytes` to `out` as the single-byte form does.
void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set);

}  // namespace tarlix::url::detail
