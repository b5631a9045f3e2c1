#include "http/winhttp_plan.hpp"

#include <utility>

#include "http/proxy.hpp"
#include "text/ascii.hpp"
#include "text/base64.hpp"
#include "url/percent_encoding.hpp"
#include "url/redact.hpp"
#include "url/url.hpp"

namespace tarlix::http {

namespace {

// The port of a proxy written without one, as libcurl has it.
constexpr std::uint16_t kDefaultProxyPort = 1080;

// The value of a Basic authorization field: "Basic " and the base64 of
// "user:password".
std::string basic_credentials(std::string_view username, std::string_view password) {
  return "Basic " + text::base64_encode(std::string(username) + ":" + std::string(password));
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

// The span from `from` to `to`, zero when `to` is not later.
Duration span(ExchangeInstants::Instant from, ExchangeInstants::Instant to) {
  if (to <= from) return Duration::from_nanos(0);
  return Duration::from_nanos(static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count()));
}

std::optional<Duration> span(const std::optional<ExchangeInstants::Instant>& from,
                             const std::optional<ExchangeInstants::Instant>& to) {
  if (!from || !to) return std::nullopt;
  return span(*from, *to);
}

}  // namespace

Result<WinHttpProxy> parse_winhttp_proxy(std::string_view setting) {
  const std::string typed = proxy_url(setting);
  auto parsed = url::parse(typed);
  if (!parsed || !parsed.value().host() || parsed.value().host()->empty()) {
    const std::string_view reason =
        parsed ? std::string_view("no host") : url::describe(parsed.error());
    return Error("the proxy " + url::mask_typed_password(setting) + " is not a valid URL: " +
                 std::string(reason));
  }
  const url::Url& proxy = parsed.value();
  if (proxy.scheme() != "http") {
    return Error("the proxy " + url::mask_typed_password(setting) + " uses " +
                 std::string(proxy.scheme()) +
                 ", which this build cannot use: only http proxies are supported");
  }
  const std::uint16_t port =
      proxy.port() ? *proxy.port() : (names_port(typed) ? *proxy.port_or_default() : kDefaultProxyPort);
  return WinHttpProxy{std::string(*proxy.host()) + ":" + std::to_string(port), port,
                      url::detail::percent_decode(proxy.username()),
                      url::detail::percent_decode(proxy.password())};
}

Result<WinHttpRequestPlan> plan_winhttp_request(const TransportRequest& request) {
  auto parsed = url::parse(request.url);
  if (!parsed || (parsed.value().scheme() != "http" && parsed.value().scheme() != "https") ||
      !parsed.value().host() || parsed.value().host()->empty()) {
    return Error("not an http or https URL: " + url::mask_typed_password(request.url));
  }
  const url::Url& target = parsed.value();

  WinHttpRequestPlan plan;
  plan.verb = request.method == Method::Head ? "HEAD" : "GET";
  plan.secure = target.scheme() == "https";
  plan.port = *target.port_or_default();
  const std::string_view host = *target.host();
  plan.server = target.host_kind() == url::HostKind::Ipv6 ? host.substr(1, host.size() - 2) : host;
  plan.target = std::string(target.path());
  if (auto query = target.query()) plan.target += "?" + std::string(*query);
  if (!request.proxy.empty()) {
    auto proxy = parse_winhttp_proxy(request.proxy);
    if (!proxy) return std::move(proxy).error();
    plan.proxy = std::move(proxy).value();
  }

  plan.fields = "Host: " + std::string(host);
  if (target.port()) plan.fields += ":" + std::to_string(*target.port());
  plan.fields += "\r\nAccept: */*\r\n";
  if (!target.username().empty() || !target.password().empty()) {
    plan.fields += "Authorization: " +
                   basic_credentials(url::detail::percent_decode(target.username()),
                                     url::detail::percent_decode(target.password())) +
                   "\r\n";
  }
  if (plan.proxy && plan.proxy->has_credentials() && !plan.secure) {
    plan.fields += "Proxy-Authorization: " +
                   basic_credentials(plan.proxy->username, plan.proxy->password) + "\r\n";
  }
  return plan;
}

void note_event(ExchangeInstants& instants, ExchangeEvent event, ExchangeInstants::Instant at) {
  switch (event) {
    case ExchangeEvent::Resolving: instants.resolving = at; break;
    case ExchangeEvent::Resolved: instants.resolved = at; break;
    case ExchangeEvent::Connecting: instants.connecting = at; break;
    case ExchangeEvent::Connected: instants.connected = at; break;
    case ExchangeEvent::Sent: instants.sent = at; break;
    case ExchangeEvent::ResponseReceived:
      if (instants.sent && !instants.first_response) instants.first_response = at;
      break;
    case ExchangeEvent::HeadersAvailable: instants.headers = at; break;
    case ExchangeEvent::SendingAgain:
      instants.sent.reset();
      instants.first_response.reset();
      instants.headers.reset();
      break;
  }
}

PhaseTimings phase_timings(const ExchangeInstants& instants, bool tls) {
  PhaseTimings t;
  if (instants.connecting) {
    t.name_lookup = span(instants.resolving, instants.resolved);
    t.connect = span(instants.connecting, instants.connected);
  } else {
    t.name_lookup = t.connect = Duration::from_nanos(0);
    if (tls) t.tls_handshake = Duration::from_nanos(0);
  }
  const auto& first = instants.first_response ? instants.first_response : instants.headers;
  t.first_byte = span(instants.sent, first);
  if (first) t.transfer = span(*first, instants.finished);
  t.total = span(instants.started, instants.finished);
  return t;
}

}  // namespace tarlix::http
