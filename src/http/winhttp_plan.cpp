#include "http/winhttp_plan.hpp"

#include <utility>

#include "text/base64.hpp"
#include "url/redact.hpp"
#include "url/url.hpp"

namespace tarlix::http {

namespace {

// The value of a Basic authorization field: "Basic " and the base64 of
// "user:password".
std::string basic_credentials(std::string_view username, std::string_view password) {
  return "Basic " + text::base64_encode(std::string(username) + ":" + std::string(password));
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

Result<WinHttpRequestPlan> plan_winhttp_request(const TransportRequest& request) {
  const url::Url& target = request.url;
  if (request.proxy && request.proxy->scheme != "http") {
    return Error("the proxy " + url::mask_typed_password(request.proxy->url) + " uses " +
                 request.proxy->scheme +
                 ", which this build cannot use: only http proxies are supported");
  }

  WinHttpRequestPlan plan;
  plan.verb = request.method == Method::Head ? "HEAD" : "GET";
  plan.secure = target.scheme() == "https";
  plan.port = target.port_or_default().value_or(0);
  plan.server = std::string(target.network_host().value_or(""));
  plan.target = std::string(target.path());
  if (auto query = target.query()) plan.target += "?" + std::string(*query);
  plan.proxy = request.proxy;

  plan.fields = "Host: " + std::string(target.host().value_or(""));
  if (target.port()) plan.fields += ":" + std::to_string(*target.port());
  plan.fields += "\r\nAccept: */*\r\n";
  if (!target.username().empty() || !target.password().empty()) {
    plan.fields += "Authorization: " +
                   basic_credentials(url::percent_decode(target.username()),
                                     url::percent_decode(target.password())) +
                   "\r\n";
  }
  if (plan.proxy && plan.proxy->has_credentials() && !plan.secure) {
    plan.fields +=
        "Proxy-Authorization: " + basic_credentials(plan.proxy->username, plan.proxy->password) +
        "\r\n";
  }
  return plan;
}

void note_event(ExchangeInstants& instants, ExchangeEvent event, ExchangeInstants::Instant at) {
  switch (event) {
    case ExchangeEvent::Resolving:
      instants.resolving = at;
      break;
    case ExchangeEvent::Resolved:
      instants.resolved = at;
      break;
    case ExchangeEvent::Connecting:
      instants.connecting = at;
      break;
    case ExchangeEvent::Connected:
      instants.connected = at;
      break;
    case ExchangeEvent::Sent:
      instants.sent = at;
      break;
    case ExchangeEvent::ResponseReceived:
      if (instants.sent && !instants.first_response) instants.first_response = at;
      break;
    case ExchangeEvent::HeadersAvailable:
      instants.headers = at;
      break;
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
