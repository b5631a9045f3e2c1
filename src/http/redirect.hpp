// Redirects: which responses redirect, where to, and how many are allowed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "records/header_map.hpp"
#include "url/url.hpp"

namespace tarlix::http {

/// True for the redirect statuses the client follows: 301, 302, 303, 307, 308.
bool is_redirect_status(std::uint16_t status_code);

/// Where a redirect response points: its first `Location` value resolved
/// against `current`. Fails when there is none to follow, and the response
/// is then the final one: with "no Location field", or with "the Location
/// field \"{}\" is not a valid URL: {}", the value (its password masked,
/// control characters, quotes and backslashes escaped) and the URL
/// parser's reason.
Result<url::Url> redirect_target(const HeaderMap& headers, const url::Url& current);

/// The URLs a request was redirected from, in order.
class RedirectChain {
 public:
  /// A chain that fails once it holds `limit` URLs, so that at most
  /// `limit - 1` redirections are followed.
  explicit RedirectChain(std::size_t limit) : limit_(limit) {}

  /// Records that a redirect response arrived for `url`. Fails when the
  /// chain now holds `limit` URLs or more.
  Result<void> record(std::string url);

  /// The recorded URLs, the first request's URL first.
  const std::vector<std::string>& urls() const { return urls_; }

 private:
  std::size_t limit_;
  std::vector<std::string> urls_;
};

}  // namespace tarlix::http
