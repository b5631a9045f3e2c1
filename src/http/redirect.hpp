// Redirects: which responses redirect, where to, and how many are allowed.
#pragma once

#include <cstddef>
#include <cstdint>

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

/// How many redirect responses a request has met, against its limit.
class RedirectCount {
 public:
  /// A count that fails once it reaches `limit`, so that at most
  /// `limit - 1` redirections are followed.
  explicit RedirectCount(std::size_t limit) : limit_(limit) {}

  /// Counts one more redirect response. Fails with "too many redirects
  /// ({count})" when the count reaches the limit.
  Result<void> record();

  /// The redirect responses counted so far.
  std::size_t count() const { return count_; }

 private:
  std::size_t limit_;
  std::size_t count_ = 0;
};

}  // namespace tarlix::http
