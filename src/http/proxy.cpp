#include "http/proxy.hpp"

#include "http/client_log.hpp"
#include "logging/log.hpp"
#include "logging/secrets.hpp"
#include "platform/environment.hpp"
#include "text/ascii.hpp"
#include "url/redact.hpp"

namespace tarlix::http {

namespace {

// True when all of `text` matches `pattern`, in which "*" stands for any
// run of characters. On a mismatch the last "*" takes one more character and
// matching resumes after it; earlier stars never need to take more, so the
// time is at most the product of the two lengths.
bool wildcard_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_text = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// The value of the first of `names` that is set to a non-empty text.
std::string first_set(const EnvLookup& env, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (auto value = env(name); value && !value->empty()) return *value;
  }
  return {};
}

// The proxy a setting names; nullopt for an empty one.
std::optional<ProxySetting> read_setting(std::string_view setting) {
  if (setting.empty()) return std::nullopt;
  return read_proxy_setting(setting);
}

}  // namespace

EnvLookup process_environment() {
  return [](const char* name) { return platform::environment_variable(name); };
}

ProxySettings read_proxy_settings(const EnvLookup& env, const SystemProxyLookup& system_proxy) {
  ProxySettings settings;
  // In a CGI script HTTP_PROXY may come from a request's "Proxy" header field,
  // so the plain-http variables cannot be trusted there.
  const bool cgi = env("REQUEST_METHOD").has_value();
  if (cgi) {
    // Any HTTP_PROXY is worth the warning, an empty one too: it is set.
    if (env("HTTP_PROXY").has_value()) {
      log::write_record(log::Level::Warn, kClientTarget, kClientTarget,
                        "HTTP_PROXY environment variable ignored in CGI");
    }
  } else {
    settings.http = read_setting(first_set(env, {"HTTP_PROXY", "http_proxy"}));
  }
  settings.https = read_setting(first_set(env, {"HTTPS_PROXY", "https_proxy"}));
  settings.all = read_setting(first_set(env, {"ALL_PROXY", "all_proxy"}));
  settings.no_proxy = parse_no_proxy(first_set(env, {"NO_PROXY", "no_proxy"}));

  settings.from_environment = settings.http || settings.https || settings.all;
  if (!settings.from_environment && system_proxy) {
    if (auto system = system_proxy()) {
      settings.http = read_setting(system->http);
      settings.https = read_setting(system->https);
      settings.system_bypass = parse_proxy_override(system->bypass);
    }
  }
  // A proxy's credentials may turn up in any message about it, quoted in
  // any way: the transport's own errors quote the setting as written.
  for (const std::optional<ProxySetting>* proxy :
       {&settings.http, &settings.https, &settings.all}) {
    if (*proxy) log::add_secrets(url::password_forms((*proxy)->url));
  }
  return settings;
}

std::optional<ProxySetting> select_proxy(const ProxySettings& settings, std::string_view scheme,
                                         std::string_view host, std::uint16_t port) {
  const std::optional<ProxySetting>& own = scheme == "https" ? settings.https : settings.http;
  const std::optional<ProxySetting>& chosen = own ? own : settings.all;
  if (!chosen || bypasses_proxy(settings.no_proxy, host, port) ||
      matches_proxy_override(settings.system_bypass, host)) {
    return std::nullopt;
  }
  return chosen;
}

std::vector<std::string> parse_proxy_override(std::string_view value) {
  std::vector<std::string> patterns;
  text::for_each_item(value, ';', text::kTabOrSpace, [&](std::string_view item) {
    if (item.size() >= 2 && item.front() == '[' && item.back() == ']') {
      item = item.substr(1, item.size() - 2);
    }
    if (!item.empty()) patterns.push_back(text::ascii_lowercase(item));
  });
  return patterns;
}

bool matches_proxy_override(const std::vector<std::string>& patterns, std::string_view host) {
  if (patterns.empty()) return false;
  const std::string name = normalise_host(host);
  for (const std::string& pattern : patterns) {
    if (pattern == "<local>") {
      // An IPv4 literal has dots, an IPv6 literal colons.
      if (!name.empty() && name.find_first_of(".:") == std::string::npos) return true;
    } else if (wildcard_match(pattern, name)) {
      return true;
    }
  }
  return false;
}

}  // namespace tarlix::http
