// The URL parser's own byte classes: the code points that hosts and domains
// may not contain. The shared ASCII helpers are text/ascii.hpp's.
#pragma once

#include <string_view>

#include "text/ascii.hpp"

namespace tarlix::url::detail {

/// The code points that may not appear in any host: NUL, tab, line feed,
/// carriage return, space, # / : < > ? @ [ \ ] ^ |.
inline constexpr text::ByteSet kForbiddenHostCodePoints{
    std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17)};

/// The code points that may not appear in a domain: the forbidden host code
/// points plus every C0 control, % and DEL.
inline constexpr text::ByteSet kForbiddenDomainCodePoints =
    kForbiddenHostCodePoints.with_range(0x00, 0x1F).with_range('%', '%').with_range(0x7F, 0x7F);

}  // namespace tarlix::url::detail
