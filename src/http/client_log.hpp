// The HTTP client's own log records: target and module path "tarlix::http".
#pragma once

#include <cstdint>
#include <string_view>

#include "common/error.hpp"

namespace tarlix::http {

/// The target and module path of the client's own log records.
inline constexpr std::string_view kClientTarget = "tarlix::http";

/// Logs at debug level that HTTP/2 was asked for and is not offered, and
/// why: "   HTTP/2 not offered: {why}; going on over HTTP/1.1".
void log_http2_not_offered(std::string_view why);

/// Logs at debug level why a response with a redirect status is the final
/// one: "   redirect not followed: {status}: {reason}", the status as
/// format_status writes it and `reason` as redirect_target gives it.
void log_redirect_not_followed(std::uint16_t status_code, const Error& reason);

}  // namespace tarlix::http
