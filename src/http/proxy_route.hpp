// Which proxies each request of a run goes through: the environment's
// proxies, else the system's automatic configuration (a setup script, or
// one found by proxy discovery), else the system's fixed proxy, else none.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/proxy.hpp"
#include "http/proxy_server.hpp"
#include "http/transport.hpp"
#include "platform/auto_proxy.hpp"
#include "url/url.hpp"

namespace tarlix::http {

/// The longest time that finding a request's proxies by the automatic
/// configuration may take of the request's own time limit (downloading and
/// running the script included), for all its redirects together, so that
/// the request keeps time of its own when no answer comes.
inline constexpr std::chrono::milliseconds kProxyScriptTimeLimit{5'000};

/// Where a request's proxies came from.
enum class ProxySource : std::uint8_t {
  None,          ///< nothing is configured: a direct connection
  Environment,   ///< the proxy variables of the environment
  FixedSetting,  ///< the system settings' fixed proxy
  Script,        ///< the system settings' setup script
  Detection,     ///< a script found by proxy discovery
};

/// The name of `source` in the debug lines: "none", "environment", "fixed
/// setting", "setup script" or "detection".
std::string_view source_name(ProxySource source);

/// The proxies for one request, to be tried in order: proxies as
/// read_proxy_setting reads them, nullopt for a direct connection. Never
/// empty.
struct ProxyRoute {
  ProxySource source = ProxySource::None;
  std::vector<std::optional<ProxySetting>> proxies{std::nullopt};
};

/// Chooses the proxies of each request of one run. The client owns it;
/// what the automatic configuration answers is kept for the run.
class ProxyRouter {
 public:
  /// Routes by `settings` alone.
  explicit ProxyRouter(ProxySettings settings);

  /// Routes by `settings`, and, when no proxy variable of the environment is
  /// in use, by the automatic configuration `config`, asking `resolver`
  /// (which must not be nullptr) for at most `script_time_limit` per
  /// request. The script's URL joins the run's secrets.
  ProxyRouter(ProxySettings settings, platform::AutoProxyConfig config,
              std::unique_ptr<platform::AutoProxyResolver> resolver,
              std::chrono::milliseconds script_time_limit = kProxyScriptTimeLimit);

  ProxyRouter(ProxyRouter&&) noexcept;
  ProxyRouter& operator=(ProxyRouter&&) noexcept;
  ~ProxyRouter();

  /// The time by which the automatic configuration must have answered for
  /// a request that must have its response head by `request_deadline`:
  /// the earlier of that and the script time limit from now. A request
  /// takes it once, before its first hop, and hands it to `route` for every
  /// hop, so that its redirects share the one script time limit. Cannot
  /// fail.
  Deadline lookup_deadline(Deadline request_deadline) const;

  /// The proxies for a request to `url` (an http or https URL) whose
  /// lookups must end by `lookup_deadline` (see above). The environment's
  /// proxies and the NO_PROXY exceptions come first, as select_proxy gives
  /// them. Else, with an automatic configuration, the resolver is asked, by
  /// detection first when the settings ask for it, then by the setup
  /// script, until `lookup_deadline`; its answer for the URL is kept for
  /// the rest of the run. Detection that finds no script on the network
  /// (platform::NoProxyScriptFound) is no failure, as for the system's own
  /// programs: it logs at debug level "proxy detection: <cause>" and is not
  /// tried again; without a setup script the requests then take the fixed
  /// proxy, or none. When no answer comes otherwise (a script that cannot
  /// be fetched or run, whether configured or detected, or no answer in
  /// time), the warning "⚠️  代理自动配置不可用，改为直接连接：<cause>" (or
  /// "…，改为使用系统设置的固定代理：<cause>" with a fixed proxy set) is
  /// logged, once per run, and neither this nor any later request asks
  /// again: they take the fixed proxy as select_proxy gives it, or none.
  /// Logs at debug level "proxy for <url>: <source> → <proxies>" (URLs with
  /// passwords masked, DIRECT for a direct connection). Cannot fail.
  ProxyRoute route(const url::Url& url, Deadline lookup_deadline);

 private:
  // The route by the environment or the fixed setting.
  ProxyRoute fixed_route(const url::Url& url) const;
  // The route by the automatic configuration; nullopt when it gave none.
  std::optional<ProxyRoute> automatic_route(const url::Url& url, Deadline lookup_deadline);

  ProxySettings settings_;
  std::optional<platform::AutoProxyConfig> config_;
  std::unique_ptr<platform::AutoProxyResolver> resolver_;
  std::chrono::milliseconds script_time_limit_{kProxyScriptTimeLimit};
  bool detection_failed_ = false;
  bool failed_ = false;                        // no answer came: the rest of the run goes without
  std::map<std::string, ProxyRoute> answers_;  // by URL
};

}  // namespace tarlix::http
