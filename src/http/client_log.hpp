// The HTTP client's own log records: target and module path "tarlix::http".
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "records/exchange.hpp"
#include "url/url.hpp"

namespace tarlix::http {

/// The target and module path of the client's own log records.
inline constexpr std::string_view kClientTarget = "tarlix::http";

/// Logs at debug level what the client learnt about one request: the method,
/// the URL and the final status with the address connected to and the HTTP
/// version; one line per redirect followed; the TLS version and cipher; the
/// time of each phase ("-" for a phase the transport cannot tell apart, and
/// for an address, version or cipher it cannot tell).
/// URLs show passwords masked. Formats nothing when debug lines are off.
void log_exchange(std::string_view method, const url::Url& url, std::uint16_t status_code,
                  const std::vector<RedirectHop>& redirects, const ExchangeInfo& exchange);

/// Logs at debug level why a response with a redirect status is the final
/// one: "   redirect not followed: {status}: {reason}", the status as
/// format_status writes it and `reason` as redirect_target gives it.
void log_redirect_not_followed(std::uint16_t status_code, const Error& reason);

}  // namespace tarlix::http
