// libFuzzer target for the readers of the local proxy settings and of the
// system's proxy-script answers: proxy URLs (parse_proxy_url), NO_PROXY
// (parse_no_proxy, bypasses_proxy), the exceptions of ProxyOverride
// (parse_proxy_override, matches_proxy_override), the Windows ProxyServer
// value (platform::parse_proxy_server) and the plan of a script's answer
// (plan_proxy_list). Besides the sanitizers' checks, the promises of their
// headers: a proxy URL's scheme in lower case and its text as written; a
// NO_PROXY name in lower case, an address block no wider than its
// family, a name entry matching its own name; an exception pattern that
// matches the host it spells; a single ProxyServer value for both schemes;
// a plan that is never empty and tries no entry twice; and work that grows
// linearly with each value.
//
// Input: the first byte picks the reader (and, for the plan, the scheme
// and host asked for); the rest is the value. For the plan, the value's
// first line is the proxy list, the rest the bypass list.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../support/work.hpp"
#include "http/no_proxy.hpp"
#include "http/proxy.hpp"
#include "http/proxy_list.hpp"
#include "http/proxy_server.hpp"
#include "platform/auto_proxy.hpp"
#include "platform/system_proxy.hpp"

namespace {

using tarlix::fuzz::require;
using tarlix::fuzz::require_linear;
using namespace tarlix::http;

constexpr std::array<std::string_view, 4> kHosts = {"www.example.test", "intranet", "10.1.2.3",
                                                    "2001:db8::1"};

bool has_upper(std::string_view text) {
  for (const char c : text) {
    if (c >= 'A' && c <= 'Z') return true;
  }
  return false;
}

void check_proxy_url(std::string_view setting) {
  const auto proxy = parse_proxy_url(setting);
  if (!proxy.ok()) {
    require(proxy.error().message().starts_with("the proxy "));
    return;
  }
  const ProxyServer& server = proxy.value();
  require(!server.scheme.empty() && !has_upper(server.scheme) && !server.host.empty());
  require(server.url == setting || server.url == "http://" + std::string(setting));
  require(server.has_credentials() == (!server.username.empty() || !server.password.empty()));
}

// A name of letters, digits, hyphens and inner dots, as a host can be.
bool plain_name(std::string_view name) {
  if (name.empty() || name.front() == '.' || name.back() == '.') return false;
  for (const char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.')) return false;
  }
  return true;
}

void check_no_proxy(std::string_view value) {
  const auto entries = parse_no_proxy(value);
  for (const NoProxyEntry& entry : entries) {
    switch (entry.kind) {
      case NoProxyEntry::Kind::Name:
        // Blanks go before one leading "." or "*." and one trailing "." are
        // taken off: what is left of "..a", "a ." or ":1" matches no host,
        // and is not checked further.
        require(!has_upper(entry.name));
        if (plain_name(entry.name)) {
          const std::uint16_t port = entry.port.value_or(443);
          require(bypasses_proxy({entry}, entry.name, port));
        }
        break;
      case NoProxyEntry::Kind::Address:
        require(entry.address.has_value());
        break;
      case NoProxyEntry::Kind::Block:
        require(entry.address.has_value());
        require(entry.prefix_bits <= (entry.address->is_v4() ? 32u : 128u));
        break;
      case NoProxyEntry::Kind::Everything:
        break;
    }
  }
  for (const std::string_view host : kHosts) (void)bypasses_proxy(entries, host, 8080);
}

void check_override(std::string_view value) {
  const auto patterns = parse_proxy_override(value);
  for (const std::string& pattern : patterns) {
    // Blanks go before the brackets: "[::1 ]" keeps its inner blank.
    require(!pattern.empty() && !has_upper(pattern) && pattern.find(';') == std::string::npos);
    // With its stars matching nothing, a pattern spells a host it matches.
    std::string host;
    for (const char c : pattern) {
      if (c != '*') host += c;
    }
    if (pattern != "<local>" && plain_name(host)) require(matches_proxy_override({pattern}, host));
  }
  for (const std::string_view host : kHosts) (void)matches_proxy_override(patterns, host);
}

void check_proxy_server(std::string_view value) {
  const auto proxy = tarlix::platform::parse_proxy_server(value);
  require(proxy.bypass.empty());
  require(value.find(proxy.http) != std::string_view::npos);
  require(value.find(proxy.https) != std::string_view::npos);
  if (value.find('=') == std::string_view::npos) require(proxy.http == proxy.https);
}

tarlix::platform::AutoProxyAnswer answer_of(std::string_view value) {
  const std::size_t newline = value.find('\n');
  tarlix::platform::AutoProxyAnswer answer;
  answer.direct = false;
  answer.proxy = std::string(value.substr(0, newline));
  if (newline != std::string_view::npos) answer.bypass = std::string(value.substr(newline + 1));
  return answer;
}

void check_plan(std::string_view value, std::uint8_t choice) {
  const std::string_view scheme = (choice & 0x10) != 0 ? "https" : "http";
  const std::string_view host = kHosts[(choice >> 5) % kHosts.size()];
  const auto plan = plan_proxy_list(answer_of(value), scheme, host);
  require(!plan.empty());
  for (std::size_t i = 0; i < plan.size(); ++i) {
    if (plan[i]) require(!plan[i]->url.empty());
    for (std::size_t k = 0; k < i; ++k) {
      require(plan[k].has_value() != plan[i].has_value() ||
              (plan[i] && plan[k]->url != plan[i]->url));
    }
  }
  tarlix::platform::AutoProxyAnswer direct = answer_of(value);
  direct.direct = true;
  direct.proxy.clear();
  const auto none = plan_proxy_list(direct, scheme, host);
  require(none.size() == 1 && !none.front());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t choice = data[0];
  const std::string_view value(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (choice % 5) {
    case 0:
      check_proxy_url(value);
      require_linear(value, [](std::string_view v) { (void)parse_proxy_url(v); });
      break;
    case 1:
      check_no_proxy(value);
      require_linear(value, [](std::string_view v) { (void)parse_no_proxy(v); });
      break;
    case 2: {
      check_override(value);
      require_linear(value, [](std::string_view v) { (void)parse_proxy_override(v); });
      // A host's length counts linearly against fixed patterns.
      const auto patterns = parse_proxy_override(value);
      require_linear(value,
                     [&](std::string_view host) { (void)matches_proxy_override(patterns, host); });
      break;
    }
    case 3:
      check_proxy_server(value);
      require_linear(value,
                     [](std::string_view v) { (void)tarlix::platform::parse_proxy_server(v); });
      break;
    default: {
      check_plan(value, choice);
      const std::string_view scheme = (choice & 0x10) != 0 ? "https" : "http";
      const std::string_view host = kHosts[(choice >> 5) % kHosts.size()];
      require_linear(
          value, [&](std::string_view v) { (void)plan_proxy_list(answer_of(v), scheme, host); });
      break;
    }
  }
  return 0;
}
