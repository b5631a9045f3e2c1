#include "http/proxy_route.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "http/client_log.hpp"
#include "http/proxy_list.hpp"
#include "logging/log.hpp"
#include "logging/secrets.hpp"
#include "url/redact.hpp"

namespace tarlix::http {

namespace {

std::string_view host_of(const url::Url& url) { return url.network_host().value_or(""); }

std::uint16_t port_of(const url::Url& url) { return url.port_or_default().value_or(0); }

void log_route(const url::Url& url, const ProxyRoute& route) {
  if (!log::level_enabled(log::Level::Debug)) return;
  std::string proxies;
  for (const std::optional<ProxySetting>& proxy : route.proxies) {
    if (!proxies.empty()) proxies += ", ";
    proxies += shown_proxy(proxy);
  }
  log::write_record(log::Level::Debug, kClientTarget, kClientTarget,
                    fmt::format("proxy for {}: {} → {}", url::masked_href(url),
                                source_name(route.source), proxies));
}

}  // namespace

std::string_view source_name(ProxySource source) {
  switch (source) {
    case ProxySource::None:
      return "none";
    case ProxySource::Environment:
      return "environment";
    case ProxySource::FixedSetting:
      return "fixed setting";
    case ProxySource::Script:
      return "setup script";
    case ProxySource::Detection:
      return "detection";
  }
  return "none";
}

ProxyRouter::ProxyRouter(ProxySettings settings) : settings_(std::move(settings)) {}

ProxyRouter::ProxyRouter(ProxySettings settings, platform::AutoProxyConfig config,
                         std::unique_ptr<platform::AutoProxyResolver> resolver,
                         std::chrono::milliseconds script_time_limit)
    : settings_(std::move(settings)),
      config_(std::move(config)),
      resolver_(std::move(resolver)),
      script_time_limit_(script_time_limit) {
  if (!config_->script_url.empty()) log::add_secrets(url::password_forms(config_->script_url));
}

ProxyRouter::ProxyRouter(ProxyRouter&&) noexcept = default;
ProxyRouter& ProxyRouter::operator=(ProxyRouter&&) noexcept = default;
ProxyRouter::~ProxyRouter() = default;

ProxyRoute ProxyRouter::fixed_route(const url::Url& url) const {
  std::optional<ProxySetting> proxy =
      select_proxy(settings_, url.scheme(), host_of(url), port_of(url));
  if (!proxy) return ProxyRoute{};
  return ProxyRoute{
      settings_.from_environment ? ProxySource::Environment : ProxySource::FixedSetting,
      {std::move(proxy)}};
}

Deadline ProxyRouter::lookup_deadline(Deadline request_deadline) const {
  return std::min(request_deadline, std::chrono::steady_clock::now() + script_time_limit_);
}

std::optional<ProxyRoute> ProxyRouter::automatic_route(const url::Url& url,
                                                       Deadline lookup_deadline) {
  const std::string href = url.href();
  if (auto known = answers_.find(href); known != answers_.end()) return known->second;
  if (failed_) return std::nullopt;

  std::optional<Error> failure;
  auto ask = [&](platform::AutoProxyMethod method,
                 ProxySource source) -> std::optional<ProxyRoute> {
    auto answer = resolver_->resolve(href, method, lookup_deadline);
    if (!answer) {
      failure = std::move(answer).error();
      return std::nullopt;
    }
    return ProxyRoute{source, plan_proxy_list(answer.value(), url.scheme(), host_of(url))};
  };

  std::optional<ProxyRoute> route;
  if (config_->auto_detect && !detection_failed_) {
    route = ask(platform::AutoProxyMethod::Detection, ProxySource::Detection);
    // Without a discovered script, the configured one is asked, for this
    // request and every later one.
    detection_failed_ = !route.has_value();
    if (failure && failure->find_detail<platform::NoProxyScriptFound>() != nullptr) {
      // No script on the network means no proxy by detection, as for the
      // system's own programs; detection is on by default in Windows, so
      // this is the common case, worth a debug line only.
      if (log::level_enabled(log::Level::Debug)) {
        log::write_record(log::Level::Debug, kClientTarget, kClientTarget,
                          "proxy detection: " + failure->message());
      }
      failure.reset();
    }
  }
  if (!route && !config_->script_url.empty()) {
    route = ask(platform::AutoProxyMethod::Script, ProxySource::Script);
  }
  if (!route) {
    failed_ = true;
    if (failure) {
      const bool fixed = settings_.http || settings_.https;
      log::warn("⚠️  代理自动配置不可用，改为{}：{}",
                fixed ? "使用系统设置的固定代理" : "直接连接", failure->message());
    }
    return std::nullopt;
  }
  answers_.emplace(href, *route);
  return route;
}

ProxyRoute ProxyRouter::route(const url::Url& url, Deadline lookup_deadline) {
  ProxyRoute chosen;
  if (!config_ || settings_.from_environment ||
      bypasses_proxy(settings_.no_proxy, host_of(url), port_of(url))) {
    chosen = fixed_route(url);
  } else if (auto automatic = automatic_route(url, lookup_deadline)) {
    chosen = std::move(*automatic);
  } else {
    chosen = fixed_route(url);
  }
  log_route(url, chosen);
  return chosen;
}

}  // namespace tarlix::http
