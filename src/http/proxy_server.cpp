#include "http/proxy_server.hpp"

#include "text/ascii.hpp"
#include "url/redact.hpp"
#include "url/url.hpp"

namespace tarlix::http {

namespace {

// The port of a proxy written without one, as libcurl has it: 443 for an
// https proxy, 1080 for any other kind.
std::uint16_t default_proxy_port(std::string_view scheme) { return scheme == "https" ? 443 : 1080; }

// A setting as a URL: one that names no scheme is an http proxy.
std::string proxy_url(std::string_view setting) {
  if (setting.find("://") != std::string_view::npos) return std::string(setting);
  return "http://" + std::string(setting);
}

// True when the authority of `typed` (a URL with "://") ends in a port, so
// that "http://proxy:80" and "http://proxy" can be told apart: the parser
// drops a default port.
bool names_port(std::string_view typed) {
  std::string_view rest = typed.substr(typed.find("://") + 3);
  rest = rest.substr(0, text::find_first_in(rest, 0, text::ByteSet("/?#\\")));
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
    rest.remove_prefix(at + 1);
  }
  const std::size_t colon = rest.rfind(':');
  return colon != std::string_view::npos && rest.find(']', colon) == std::string_view::npos;
}

}  // namespace

Result<ProxyServer> parse_proxy_url(std::string_view setting) {
  std::string typed = proxy_url(setting);
  auto parsed = url::parse(typed);
  if (!parsed || !parsed.value().host() || parsed.value().host()->empty()) {
    const std::string_view reason =
        parsed ? std::string_view("no host") : url::describe(parsed.error());
    // The password is found in the URL form; the message quotes the setting
    // as written.
    std::string shown = url::mask_typed_password(typed);
    if (typed.size() > setting.size()) shown.erase(0, typed.size() - setting.size());
    return Error("the proxy " + shown + " is not a valid URL: " + std::string(reason));
  }
  const url::Url& proxy = parsed.value();
  std::uint16_t port = default_proxy_port(proxy.scheme());
  if (proxy.port()) {
    port = *proxy.port();
  } else if (names_port(typed) && proxy.port_or_default()) {
    port = *proxy.port_or_default();
  }
  return ProxyServer{std::move(typed),
                     std::string(proxy.scheme()),
                     std::string(*proxy.host()),
                     port,
                     url::percent_decode(proxy.username()),
                     url::percent_decode(proxy.password())};
}

ProxySetting read_proxy_setting(std::string_view setting) {
  return ProxySetting{proxy_url(setting), parse_proxy_url(setting)};
}

std::string shown_proxy(const std::optional<ProxySetting>& proxy) {
  if (!proxy) return "DIRECT";
  return url::mask_typed_password(proxy->url);
}

}  // namespace tarlix::http
