// Well-formedness of UTF-8 text: the URL parser reads ill-formed input as
// U+FFFD, and callers that refuse such text outright can check it here.
#pragma once

#include <string>
#include <string_view>

namespace tarlix::url {

/// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or
/// code points above U+10FFFF).
bool is_valid_utf8(std::string_view text);

/// `text` with every ill-formed sequence replaced by U+FFFD, one replacement
/// per maximal ill-formed subpart, as the Encoding Standard's UTF-8 decoder
/// does. Well-formed text comes back unchanged.
std::string to_valid_utf8(std::string_view text);

}  // namespace tarlix::url
