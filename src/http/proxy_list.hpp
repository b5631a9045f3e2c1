// The proxies that the system's automatic configuration names for one URL,
// read into the ordered list that the client tries: WinHTTP hands a script's
// answer over as text ("PROXY a:3128; DIRECT", "a:3128;b:8080",
// "http=a:3128 https=b:8080"), together with hosts to reach directly.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "http/proxy_server.hpp"
#include "platform/auto_proxy.hpp"

namespace tarlix::http {

/// The places a request to `host` (a network name: an IPv6 address without
/// brackets) of `scheme` ("http" or "https") may go through, in the order to
/// try them: proxies as read_proxy_setting reads "host:port" (an http proxy)
/// or "<kind>://host:port" (a kind of proxy that a transport may refuse with
/// its own error), and nullopt for a direct connection. Never empty: a
/// direct answer, a `host` that matches the answer's bypass list (as
/// matches_proxy_override reads it), and a list with no entry for `scheme`
/// give {nullopt}.
///
/// The list is split at ';' into entries. An entry that begins with a word
/// of a script's answer takes what follows it: DIRECT (a direct
/// connection), PROXY and HTTP (an http proxy), HTTPS, SOCKS, SOCKS4 and
/// SOCKS5 (proxies of that kind), letters in any case. Any other entry holds
/// one or more proxies separated by blanks, each as
/// `[<scheme>=][<kind>://]<host>[:<port>]`, where `<scheme>=` limits it to
/// URLs of that scheme. An entry repeated later is dropped. Cannot fail.
std::vector<std::optional<ProxySetting>> plan_proxy_list(const platform::AutoProxyAnswer& answer,
                                                         std::string_view scheme,
                                                         std::string_view host);

}  // namespace tarlix::http
