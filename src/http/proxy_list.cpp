#include "http/proxy_list.hpp"

#include <string>
#include <unordered_set>
#include <utility>

#include "http/proxy.hpp"
#include "text/ascii.hpp"

namespace tarlix::http {

namespace {

// The words that open an entry of a script's answer, and the kind of proxy
// each one names ("" for an http proxy, whose setting needs no scheme).
struct Keyword {
  std::string_view word;
  std::string_view kind;
};
constexpr Keyword kKeywords[] = {
    {"PROXY", ""},           {"HTTP", ""},
    {"HTTPS", "https://"},   {"SOCKS", "socks://"},
    {"SOCKS4", "socks4://"}, {"SOCKS5", "socks5://"},
};

// The entries of a plan in the order first met, each once; `seen` finds a
// repeat in expected constant time, so that an answer of many proxies costs
// time linear in its length.
struct Entries {
  std::vector<std::string> list;
  std::unordered_set<std::string> seen;
};

void add(Entries& entries, std::string entry) {
  if (entries.seen.insert(entry).second) entries.list.push_back(std::move(entry));
}

// One proxy written as `[<scheme>=][<kind>://]<host>[:<port>]`.
void add_bare(Entries& list, std::string_view entry, std::string_view scheme) {
  if (text::ascii_iequals(entry, "DIRECT")) {
    add(list, "");
    return;
  }
  const std::size_t equals = entry.find('=');
  if (equals != std::string_view::npos && equals < entry.find("://")) {
    if (!text::ascii_iequals(entry.substr(0, equals), scheme)) return;
    entry.remove_prefix(equals + 1);
  }
  if (!entry.empty()) add(list, std::string(entry));
}

}  // namespace

std::vector<std::optional<ProxySetting>> plan_proxy_list(const platform::AutoProxyAnswer& answer,
                                                         std::string_view scheme,
                                                         std::string_view host) {
  if (answer.direct || matches_proxy_override(parse_proxy_override(answer.bypass), host)) {
    return {std::nullopt};
  }
  Entries list;
  text::for_each_item(answer.proxy, ';', text::kTabOrSpace, [&](std::string_view entry) {
    const std::size_t blank = text::find_first_in(entry, 0, text::kTabOrSpace);
    const std::string_view first = entry.substr(0, blank);
    if (text::ascii_iequals(first, "DIRECT")) {
      add(list, "");
      return;
    }
    for (const Keyword& keyword : kKeywords) {
      if (text::ascii_iequals(first, keyword.word)) {
        const std::string_view server = text::trim(entry.substr(blank), text::kTabOrSpace);
        if (!server.empty()) add(list, std::string(keyword.kind) + std::string(server));
        return;
      }
    }
    for (std::size_t start = 0; start < entry.size();) {
      const std::size_t end = text::find_first_in(entry, start, text::kTabOrSpace);
      add_bare(list, entry.substr(start, end - start), scheme);
      start = end + 1;
    }
  });
  // The entries are told apart as text; "" stands for a direct connection.
  std::vector<std::optional<ProxySetting>> proxies;
  for (const std::string& entry : list.list) {
    if (entry.empty()) {
      proxies.emplace_back(std::nullopt);
    } else {
      proxies.emplace_back(read_proxy_setting(entry));
    }
  }
  if (proxies.empty()) proxies.emplace_back(std::nullopt);
  return proxies;
}

}  // namespace tarlix::http
