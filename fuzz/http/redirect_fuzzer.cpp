// libFuzzer target for the redirect target (http::redirect_target): an
// arbitrary Location value resolved against one of a few current URLs.
// Besides the sanitizers' checks, the promises of http/redirect.hpp: the
// target is the value resolved by the URL parser against the current URL,
// a response without Location fails with "no Location field", a value that
// is no URL fails with the value quoted on one printable line and the
// parser's reason; and the work grows linearly with the value.
//
// Input: the first byte picks the current URL (bit 7: the response has no
// Location field); the rest is the Location value.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "../support/work.hpp"
#include "http/redirect.hpp"
#include "url/url.hpp"

namespace {

using tarlix::fuzz::require;

constexpr std::array<std::string_view, 4> kCurrent = {
    "https://www.example.test/a/b?q=1#f",
    "http://user:pw@192.0.2.7:8080/",
    "https://[2001:db8::1]/dir/",
    "http://xn--fsqu00a.example.test/%E4%B8%AD/",
};

tarlix::HeaderMap response(std::string_view location) {
  tarlix::HeaderMap headers;
  headers.append("Content-Type", "text/html");
  headers.append("location", std::string(location));
  headers.append("Location", "https://second.example.test/");
  return headers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view location(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto current = tarlix::url::parse(kCurrent[data[0] % kCurrent.size()]);
  require(current.ok());

  if ((data[0] & 0x80) != 0) {
    tarlix::HeaderMap headers;
    headers.append("Refresh", std::string(location));
    const auto target = tarlix::http::redirect_target(headers, current.value());
    require(!target.ok() && target.error().message() == "no Location field");
    return 0;
  }

  const auto target = tarlix::http::redirect_target(response(location), current.value());
  const auto expected = tarlix::url::parse(location, &current.value());
  require(target.ok() == expected.ok());
  if (target.ok()) {
    require(target.value().href() == expected.value().href());
  } else {
    const std::string& message = target.error().message();
    const std::string_view prefix = "the Location field \"";
    const std::string suffix = std::string("\" is not a valid URL: ") +
                               std::string(tarlix::url::describe(expected.error()));
    require(message.starts_with(prefix) && message.ends_with(suffix));
    const std::string_view shown = std::string_view(message).substr(
        prefix.size(), message.size() - prefix.size() - suffix.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const auto c = static_cast<unsigned char>(shown[i]);
      require(c >= 0x20 && c != 0x7F);
      // A quote or backslash stands only behind a backslash.
      if (c == '"' || c == '\\') {
        require(c == '\\' && i + 1 < shown.size());
        ++i;
      }
    }
  }
  tarlix::fuzz::require_linear(location, [&](std::string_view value) {
    (void)tarlix::http::redirect_target(response(value), current.value());
  });
  return 0;
}
