// The current user's automatic proxy configuration and the system's own
// resolver for it: on Windows, "Automatically detect settings" and "Use
// setup script" in the Internet Settings, answered by WinHTTP, which
// downloads the script and runs it with the system's script engine (tarlix
// runs no downloaded code itself). Other systems have neither.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/error.hpp"
#include "common/result.hpp"

namespace tarlix::platform {

/// How the current user's settings ask for proxies to be found.
struct AutoProxyConfig {
  bool auto_detect = false;  ///< "Automatically detect settings" (proxy discovery)
  std::string script_url;    ///< the setup script's URL; "" for none
};

/// The settings' automatic configuration, read with
/// WinHttpGetIEProxyConfigForCurrentUser; nullopt when neither detection nor
/// a script is set, when the settings cannot be read, and always on systems
/// other than Windows.
std::optional<AutoProxyConfig> auto_proxy_config();

/// Where the resolver looks for the script.
enum class AutoProxyMethod : std::uint8_t {
  Detection,  ///< proxy discovery on the network (DHCP, then DNS)
  Script,     ///< the configured script URL
};

/// The system's answer for one URL, as WinHTTP gives it (WINHTTP_PROXY_INFO).
struct AutoProxyAnswer {
  bool direct = true;  ///< no proxy at all
  std::string proxy;   ///< the proxy list as the system writes it; "" when direct
  std::string bypass;  ///< hosts reached directly, ';'-separated; "" for none
};

/// Attached to the failure of a lookup by detection that found no script
/// on the network at all (as opposed to one it found and could not
/// download or run): for the system's own programs, that means no proxy.
struct NoProxyScriptFound final : ErrorDetail {};

/// Asks the system which proxies serve a URL. One instance serves one run;
/// calls come from one thread at a time.
class AutoProxyResolver {
 public:
  virtual ~AutoProxyResolver() = default;

  /// The answer for `url` (an http or https URL as the URL parser writes it)
  /// found by `method`, or a failure once `deadline` passes: the call to the
  /// system runs on a thread of its own and is abandoned at the deadline.
  /// The script is fetched without the user's logon credentials. Fails with
  /// "no proxy auto-configuration script was found on the network" (with
  /// the detail NoProxyScriptFound), "the proxy auto-configuration script <url> could not be
  /// downloaded", "the proxy auto-configuration script <url> could not be run", "no answer from the
  /// proxy auto-configuration within <n> ms", or, for any other failure of the system, "the proxy
  /// auto-configuration failed (error <code>)".
  virtual Result<AutoProxyAnswer> resolve(const std::string& url, AutoProxyMethod method,
                                          std::chrono::steady_clock::time_point deadline) = 0;
};

/// The system's resolver for `config` (WinHttpGetProxyForUrl on a WinHTTP
/// session of its own); nullptr on systems without one.
std::unique_ptr<AutoProxyResolver> make_auto_proxy_resolver(const AutoProxyConfig& config);

}  // namespace tarlix::platform
