#include "http/http_client.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "http/certificate_failure.hpp"
#include "http/client_log.hpp"
#include "http/redirect.hpp"
#include "logging/log.hpp"
#include "logging/secrets.hpp"
#include "platform/system_proxy.hpp"
#include "url/redact.hpp"

namespace tarlix::http {

namespace {

// OpenSSL-based tools conventionally let these two variables name the
// trusted authorities; tests use them to trust a test authority without root.
TlsTrust trust_from_environment(const EnvLookup& env) {
  TlsTrust trust;
  if (auto file = env("SSL_CERT_FILE")) trust.ca_file = *file;
  if (auto dir = env("SSL_CERT_DIR")) trust.ca_dir = *dir;
  return trust;
}

// A transport's error about a certificate that failed verification gets
// the facts behind it: a cause that names the problem for the host asked
// for, and the certificate the server presented, for the failure document.
// It is judged at `now`.
Error with_certificate_facts(Error error, const url::Url& url,
                             std::chrono::system_clock::time_point now) {
  const CertificateRejection* rejection = error.find_detail<CertificateRejection>();
  if (rejection == nullptr) return error;
  auto presented = std::make_shared<const RejectedCertificate>(rejection->presented);
  std::optional<std::string> cause =
      certificate_rejection_cause(*rejection, url.host().value_or(""), now);
  if (cause) error = std::move(error).context(std::move(*cause));
  return std::move(error).with_detail(std::move(presented));
}

}  // namespace

std::optional<AutoProxySetup> system_auto_proxy() {
  auto config = platform::auto_proxy_config();
  if (!config) return std::nullopt;
  auto resolver = platform::make_auto_proxy_resolver(*config);
  if (resolver == nullptr) return std::nullopt;
  return AutoProxySetup{std::move(*config), std::move(resolver)};
}

Result<HttpClient> HttpClient::create(const ClientSettings& settings) {
  return create(settings, process_environment(), platform::system_proxy, system_auto_proxy,
                platform::wall_clock_now);
}

Result<HttpClient> HttpClient::create(const ClientSettings& settings, const EnvLookup& env,
                                      const SystemProxyLookup& system_proxy,
                                      const AutoProxyLookup& auto_proxy, WallClock wall_clock) {
  auto transport =
      make_transport(settings.user_agent, trust_from_environment(env), settings.offer_http2);
  if (!transport) return std::move(transport).error();
  ProxySettings proxies = read_proxy_settings(env, system_proxy);
  if (!proxies.from_environment) {
    if (auto automatic = auto_proxy()) {
      return HttpClient(std::move(transport).value(),
                        ProxyRouter(std::move(proxies), std::move(automatic->config),
                                    std::move(automatic->resolver)),
                        settings, std::move(wall_clock));
    }
  }
  return HttpClient(std::move(transport).value(), std::move(proxies), settings,
                    std::move(wall_clock));
}

HttpClient::HttpClient(std::unique_ptr<Transport> transport, ProxySettings proxies,
                       ClientSettings settings, WallClock wall_clock)
    : HttpClient(std::move(transport), ProxyRouter(std::move(proxies)), std::move(settings),
                 std::move(wall_clock)) {}

HttpClient::HttpClient(std::unique_ptr<Transport> transport, ProxyRouter proxies,
                       ClientSettings settings, WallClock wall_clock)
    : transport_(std::move(transport)),
      proxies_(std::move(proxies)),
      settings_(std::move(settings)),
      wall_clock_(std::move(wall_clock)) {}

HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

Result<Response> HttpClient::send(Method method, const url::Url& url) {
  const Deadline deadline = std::chrono::steady_clock::now() + settings_.request_time_limit;
  // The automatic proxy configuration's time is the request's, shared by
  // all its hops, so that the last hop keeps the rest of the request's.
  const Deadline lookup_deadline = proxies_.lookup_deadline(deadline);
  RedirectCount redirects(settings_.redirect_limit);
  std::vector<RedirectHop> hops;
  url::Url current = url;
  for (;;) {
    auto head =
        send_by_route(TransportRequest{method, current, std::nullopt, known_addresses(current)},
                      proxies_.route(current, lookup_deadline), deadline);
    if (!head) return with_certificate_facts(std::move(head).error(), current, wall_clock_());

    if (is_redirect_status(head.value().status_code)) {
      auto target = redirect_target(head.value().headers, current);
      if (target) {
        if (auto recorded = redirects.record(); !recorded) {
          return std::move(recorded).error();
        }
        const url::Url& next = target.value();
        if (next.scheme() != "http" && next.scheme() != "https") {
          return Error("redirect to unsupported scheme " + std::string(next.scheme()));
        }
        log::add_secrets(url::password_forms(next.href()));
        hops.push_back(RedirectHop{url::masked_href(current), head.value().status_code,
                                   url::masked_href(next)});
        // The redirect's own body is dropped, so that its connection can
        // carry the next request.
        if (auto drained = transport_->read_body(nullptr, deadline); !drained) {
          return std::move(drained).error();
        }
        current = std::move(target).value();
        continue;
      }
      log_redirect_not_followed(head.value().status_code, target.error());
    }
    return Response{head.value().status_code, std::move(head.value().headers), std::move(hops)};
  }
}

Result<ResponseHead> HttpClient::send_by_route(TransportRequest request, const ProxyRoute& route,
                                               Deadline deadline) {
  for (std::size_t i = 0;; ++i) {
    const std::optional<ProxySetting>& proxy = route.proxies[i];
    last_proxy_ = proxy ? shown_proxy(proxy) : std::string();
    // A setting that names no proxy fails its request before the transport,
    // and, like a proxy that cannot be reached, gives way to the next one.
    const bool invalid = proxy && !proxy->server;
    if (!invalid) {
      request.proxy = proxy ? std::optional<ProxyServer>(proxy->server.value()) : std::nullopt;
    }
    // A proxy looks the host up itself: the known addresses are for a
    // direct connection only.
    TransportRequest sent = request;
    if (sent.proxy) sent.addresses.clear();
    Result<ResponseHead> head =
        invalid ? Result<ResponseHead>(proxy->server.error()) : transport_->send(sent, deadline);
    const bool unreachable = invalid || (!head && transport_->proxy_unreachable());
    if (head || i + 1 == route.proxies.size() || !unreachable) return head;
    if (log::level_enabled(log::Level::Debug)) {
      log::write_record(log::Level::Debug, kClientTarget, kClientTarget,
                        fmt::format("   {} not reached, trying {}: {}", shown_proxy(proxy),
                                    shown_proxy(route.proxies[i + 1]), head.error().message()));
    }
  }
}

std::vector<IpAddress> HttpClient::known_addresses(const url::Url& url) const {
  const std::optional<HostAddresses>& known = settings_.known_host;
  if (!known || url.host_kind() != url::HostKind::Domain || url.host() != known->host ||
      url.port_or_default() != known->port) {
    return {};
  }
  return known->addresses;
}

ExchangeInfo HttpClient::last_exchange() const {
  ExchangeInfo exchange = transport_->last_exchange();
  if (!last_proxy_.empty()) exchange.connection.proxy = last_proxy_;
  return exchange;
}

Result<void> HttpClient::read_body(BodySink& sink) {
  const Deadline deadline = std::chrono::steady_clock::now() + settings_.body_time_limit;
  return transport_->read_body(&sink, deadline);
}

}  // namespace tarlix::http
