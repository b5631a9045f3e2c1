// Lookups in the JIS X 0208 and JIS X 0212 indexes, shared by the three
// Japanese decoders.
#pragma once

#include <cstdint>

#include "encoding/tables/jis_tables.hpp"

namespace tarlix::encoding::detail {

/// The code point of a jis0208 pointer, or 0 when the index has none.
inline char32_t jis0208_code_point(std::uint32_t pointer) {
  return pointer < tables::kJis0208Index.size() ? tables::kJis0208Index[pointer] : 0;
}

/// The code point of a jis0212 pointer, or 0 when the index has none.
inline char32_t jis0212_code_point(std::uint32_t pointer) {
  return pointer < tables::kJis0212Index.size() ? tables::kJis0212Index[pointer] : 0;
}

}  // namespace tarlix::encoding::detail
