// Feeds arbitrary bytes to the URL parser, alone and against a base URL.
// Besides the sanitizers' checks, every URL the parser accepts must read back
// unchanged from its own serialization, and its components must be the
// pieces of that serialization.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "url/url.hpp"

namespace {

using tarlix::url::HostKind;
using tarlix::url::Url;

void require(bool condition) {
  if (!condition) std::abort();
}

void check_parsed(const Url& url) {
  const std::string_view href = url.href();
  const auto again = tarlix::url::parse(href);
  require(again.ok() && again.value().href() == href);

  require(href.substr(0, url.scheme().size()) == url.scheme());
  require(href[url.scheme().size()] == ':');
  require(url.host().has_value() == (url.host_kind() != HostKind::None));
  require(!url.cannot_be_a_base() || url.host_kind() == HostKind::None);
  require(href.find(url.path()) != std::string_view::npos);
  if (url.host_kind() == HostKind::Ipv4) require(url.ipv4().has_value());
  if (url.host_kind() == HostKind::Ipv6) require(url.ipv6().has_value());
  if (url.is_special() && url.scheme() != "file") {
    require(url.host_kind() != HostKind::None && url.host_kind() != HostKind::Empty);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const auto parsed = tarlix::url::parse(input);
  if (parsed) {
    check_parsed(parsed.value());
    if (!parsed.value().cannot_be_a_base()) {
      const auto relative = tarlix::url::parse("../x/./y?q#f", &parsed.value());
      if (relative) check_parsed(relative.value());
    }
  } else {
    require(!tarlix::url::describe(parsed.error()).empty());
  }

  static const auto http_base = tarlix::url::parse("https://user:pw@example.com:8443/a/b?c#d");
  static const auto file_base = tarlix::url::parse("file:///C:/dir/file");
  for (const auto* base : {&http_base, &file_base}) {
    const auto resolved = tarlix::url::parse(input, &base->value());
    if (resolved) check_parsed(resolved.value());
  }
  return 0;
}
