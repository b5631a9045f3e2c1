#include "http/redirect.hpp"

#include <fmt/format.h>

#include "text/escape.hpp"
#include "url/redact.hpp"

namespace tarlix::http {

bool is_redirect_status(std::uint16_t status_code) {
  switch (status_code) {
    case 301:
    case 302:
    case 303:
    case 307:
    case 308:
      return true;
    default:
      return false;
  }
}

Result<url::Url> redirect_target(const HeaderMap& headers, const url::Url& current) {
  const std::string* location = headers.find("Location");
  if (location == nullptr) return Error("no Location field");
  auto parsed = url::parse(*location, &current);
  if (!parsed) {
    std::string shown;
    text::append_escaped(shown, url::mask_typed_password(*location), text::Quoting::DoubleQuote);
    return Error(fmt::format("the Location field \"{}\" is not a valid URL: {}", shown,
                             url::describe(parsed.error())));
  }
  return std::move(parsed).value();
}

Result<void> RedirectCount::record() {
  ++count_;
  if (count_ >= limit_) return Error(fmt::format("too many redirects ({})", count_));
  return {};
}

}  // namespace tarlix::http
