#include "platform/auto_proxy.hpp"

#ifdef _WIN32
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/wide_text.hpp"
#endif

namespace tarlix::platform {

#ifdef _WIN32

namespace {

// The UTF-8 of a string that WinHTTP allocated with GlobalAlloc, which is
// freed here; "" for none.
std::string take_global_text(wchar_t* text) {
  if (text == nullptr) return {};
  std::string utf8 = to_utf8(text);
  GlobalFree(text);
  return utf8;
}

// A WinHTTP handle, closed with its last owner.
struct SessionHandle {
  explicit SessionHandle(HINTERNET h) : handle(h) {}
  ~SessionHandle() {
    if (handle != nullptr) WinHttpCloseHandle(handle);
  }
  SessionHandle(const SessionHandle&) = delete;
  SessionHandle& operator=(const SessionHandle&) = delete;
  HINTERNET handle;
};

// One question to the system, shared by the asking thread and the thread
// that waits for WinHTTP: either may be the last to let go of it.
struct Lookup {
  std::shared_ptr<SessionHandle> session;
  std::wstring url;
  std::wstring script_url;
  AutoProxyMethod method = AutoProxyMethod::Script;

  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  DWORD error = 0;  // 0: success
  AutoProxyAnswer answer;
};

void run_lookup(const std::shared_ptr<Lookup>& lookup) {
  WINHTTP_AUTOPROXY_OPTIONS options{};
  if (lookup->method == AutoProxyMethod::Detection) {
    options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
    options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
  } else {
    options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
    options.lpszAutoConfigUrl = lookup->script_url.c_str();
  }
  // The user's logon credentials are never offered to whoever serves the
  // script.
  options.fAutoLogonIfChallenged = FALSE;
  WINHTTP_PROXY_INFO info{};
  DWORD error = 0;
  AutoProxyAnswer answer;
  if (WinHttpGetProxyForUrl(lookup->session->handle, lookup->url.c_str(), &options, &info)) {
    answer.direct = info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY;
    answer.proxy = take_global_text(info.lpszProxy);
    answer.bypass = take_global_text(info.lpszProxyBypass);
    if (answer.direct) answer.proxy.clear();
  } else {
    error = GetLastError();
    // A failure without a code of its own still failed.
    if (error == 0) error = ERROR_WINHTTP_BAD_AUTO_PROXY_SCRIPT;
  }
  std::lock_guard lock(lookup->mutex);
  lookup->done = true;
  lookup->error = error;
  lookup->answer = std::move(answer);
  lookup->finished.notify_all();
}

std::string describe_failure(DWORD error, const std::string& script_url) {
  switch (error) {
    case ERROR_WINHTTP_AUTODETECTION_FAILED:
      return "no proxy auto-configuration script was found on the network";
    case ERROR_WINHTTP_UNABLE_TO_DOWNLOAD_SCRIPT:
      return "the proxy auto-configuration script " + script_url + " could not be downloaded";
    case ERROR_WINHTTP_BAD_AUTO_PROXY_SCRIPT:
      return "the proxy auto-configuration script " + script_url + " could not be run";
    default:
      return "the proxy auto-configuration failed (error " + std::to_string(error) + ")";
  }
}

class WinHttpAutoProxyResolver final : public AutoProxyResolver {
 public:
  explicit WinHttpAutoProxyResolver(AutoProxyConfig config) : config_(std::move(config)) {}

  Result<AutoProxyAnswer> resolve(const std::string& url, AutoProxyMethod method,
                                  std::chrono::steady_clock::time_point deadline) override {
    const auto now = std::chrono::steady_clock::now();
    const auto budget = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    if (budget.count() <= 0) return timed_out(std::chrono::milliseconds(0));
    if (!session_) {
      // A session of its own: no proxy for the script's download, and
      // blocking calls, which run on a thread of their own below.
      HINTERNET handle = WinHttpOpen(L"", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, 0);
      if (handle == nullptr) {
        return Error("WinHttpOpen failed (error " + std::to_string(GetLastError()) + ")");
      }
      session_ = std::make_shared<SessionHandle>(handle);
    }
    // WinHTTP's own time-outs for the script's download, where it honours
    // them; the wait below holds in any case.
    const int limit = static_cast<int>(std::min<long long>(budget.count(), 0x7fffffff));
    WinHttpSetTimeouts(session_->handle, limit, limit, limit, limit);

    auto lookup = std::make_shared<Lookup>();
    lookup->session = session_;
    lookup->url = to_wide(url);
    lookup->script_url = to_wide(config_.script_url);
    lookup->method = method;
    try {
      std::thread([lookup] { run_lookup(lookup); }).detach();
    } catch (const std::system_error& e) {
      return Error(std::string("starting the proxy auto-configuration failed: ") + e.what());
    }
    std::unique_lock lock(lookup->mutex);
    if (!lookup->finished.wait_until(lock, deadline, [&] { return lookup->done; })) {
      // The thread keeps its share of the lookup and of the session until
      // WinHTTP returns, or until the process ends.
      return timed_out(budget);
    }
    if (lookup->error == ERROR_WINHTTP_AUTODETECTION_FAILED) {
      return Error(describe_failure(lookup->error, config_.script_url))
          .with_detail(std::make_shared<const NoProxyScriptFound>());
    }
    if (lookup->error != 0) return Error(describe_failure(lookup->error, config_.script_url));
    return std::move(lookup->answer);
  }

 private:
  static Error timed_out(std::chrono::milliseconds budget) {
    return Error("no answer from the proxy auto-configuration within " +
                 std::to_string(budget.count()) + " ms");
  }

  AutoProxyConfig config_;
  std::shared_ptr<SessionHandle> session_;
};

}  // namespace

std::optional<AutoProxyConfig> auto_proxy_config() {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG settings{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&settings)) return std::nullopt;
  AutoProxyConfig config;
  config.auto_detect = settings.fAutoDetect != FALSE;
  config.script_url = take_global_text(settings.lpszAutoConfigUrl);
  // The fixed proxy is read from the settings themselves (system_proxy.hpp).
  GlobalFree(settings.lpszProxy);
  GlobalFree(settings.lpszProxyBypass);
  if (!config.auto_detect && config.script_url.empty()) return std::nullopt;
  return config;
}

std::unique_ptr<AutoProxyResolver> make_auto_proxy_resolver(const AutoProxyConfig& config) {
  return std::make_unique<WinHttpAutoProxyResolver>(config);
}

#else  // !_WIN32

std::optional<AutoProxyConfig> auto_proxy_config() { return std::nullopt; }

std::unique_ptr<AutoProxyResolver> make_auto_proxy_resolver(const AutoProxyConfig&) {
  return nullptr;
}

#endif  // _WIN32

}  // namespace tarlix::platform
