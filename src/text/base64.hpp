// Base64, the standard alphabet of RFC 4648 with "=" padding: the encoding
// of the credentials in an HTTP Basic authorization field.
#pragma once

#include <string>
#include <string_view>

namespace tarlix::text {

/// `bytes` in base64 (A-Z, a-z, 0-9, "+", "/"), padded with "=" to a
/// multiple of four characters, without line breaks. Cannot fail.
std::string base64_encode(std::string_view bytes);

}  // namespace tarlix::text
