// The host parser: domains, IPv4 and IPv6 addresses, opaque hosts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "url/ip_literal.hpp"
#include "url/url.hpp"

namespace tarlix::url::detail {

/// A parsed host with its serialization.
struct Host {
  HostKind kind = HostKind::None;
  std::string text;        ///< serialized; IPv6 inside brackets
  std::uint32_t ipv4 = 0;  ///< when kind is Ipv4
  Ipv6Pieces ipv6{};       ///< when kind is Ipv6

  /// The empty host ("").
  static Host empty() { return Host{HostKind::Empty, {}, 0, {}}; }
};

/// Parses the host text of a URL's authority. `opaque` is true for
/// non-special URLs, whose hosts other than IPv6 literals are kept as
/// percent-encoded text; otherwise the text is percent-decoded and becomes a
/// domain or an IPv4 address. `input` is empty only for opaque hosts.
std::optional<ParseError> parse_host(std::string_view input, bool opaque, Host& host);

}  // namespace tarlix::url::detail
