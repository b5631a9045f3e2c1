#include "http/proxy.hpp"

#include "http/client_log.hpp"
#include "logging/log.hpp"
#include "platform/environment.hpp"
#include "text/ascii.hpp"

namespace tarlix::http {

namespace {

// Drops the brackets of an IPv6 literal and a trailing dot, and lower-cases.
std::string normalise_host(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  } else if (!host.empty() && host.back() == '.') {
    host.remove_suffix(1);
  }
  return text::ascii_lowercase(host);
}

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

}  // namespace

EnvLookup process_environment() {
  return [](const char* name) { return platform::environment_variable(name); };
}

ProxySettings read_proxy_settings(
    const EnvLookup& env,
    const std::function<std::optional<platform::SystemProxy>()>& system_proxy) {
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
    settings.http = first_set(env, {"HTTP_PROXY", "http_proxy"});
  }
  settings.https = first_set(env, {"HTTPS_PROXY", "https_proxy"});
  settings.all = first_set(env, {"ALL_PROXY", "all_proxy"});
  settings.no_proxy = parse_no_proxy(first_set(env, {"NO_PROXY", "no_proxy"}));

  if (settings.http.empty() && settings.https.empty() && settings.all.empty() && system_proxy) {
    if (auto system = system_proxy()) {
      settings.http = std::move(system->http);
      settings.https = std::move(system->https);
      settings.system_bypass = parse_proxy_override(system->bypass);
    }
  }
  return settings;
}

std::string select_proxy(const ProxySettings& settings, std::string_view scheme,
                         std::string_view host) {
  const std::string& own = scheme == "https" ? settings.https : settings.http;
  const std::string& chosen = own.empty() ? settings.all : own;
  if (chosen.empty() || bypasses_proxy(settings.no_proxy, host) ||
      matches_proxy_override(settings.system_bypass, host)) {
    return {};
  }
  return chosen;
}

bool bypasses_proxy(const std::vector<std::string>& entries, std::string_view host) {
  const std::string name = normalise_host(host);
  for (const std::string& entry : entries) {
    if (entry == "*") return true;
    if (entry.empty()) continue;
    if (name == entry) return true;
    // A domain covers the names beneath it: "example.com" covers
    // "www.example.com" but not "badexample.com".
    if (name.size() > entry.size() && name.compare(name.size() - entry.size(), entry.size(),
                                                   entry) == 0 &&
        name[name.size() - entry.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

std::vector<std::string> parse_no_proxy(std::string_view value) {
  std::vector<std::string> entries;
  text::for_each_item(value, ',', text::kTabOrSpace, [&](std::string_view item) {
    if (item.size() > 1 && item.front() == '*' && item[1] == '.') item.remove_prefix(1);
    if (!item.empty() && item.front() == '.') item.remove_prefix(1);
    if (!item.empty()) entries.push_back(normalise_host(item));
  });
  return entries;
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
