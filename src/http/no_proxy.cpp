/*
 * Parses a no-proxy list into entries: everything, a host name, an address, or an address block,
 * each but the block optionally tied to a port. bypasses_proxy then checks a host and port against
 * the entries in order, and the first match sends the request direct. normalise_host is applied
 * both to entry names and to the host asked for, so a trailing dot or a case difference never
 * blocks a match.
 */
#include "http/no_proxy.hpp"

#include <algorithm>

#include "text/ascii.hpp"
#include "text/ipv4.hpp"
#include "text/ipv6.hpp"
#include "text/port.hpp"

namespace tarlix::http {

namespace {

// A decimal number of at most `digits` digits, no sign, no blanks: the
// length of an address block's prefix.
std::optional<unsigned> parse_decimal(std::string_view text, std::size_t digits) {
  // At most three digits are allowed, so "0024" is refused, and the value cannot overflow.
  if (text.empty() || text.size() > digits) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (!text::is_ascii_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

// An address as written in an entry or a host: dotted IPv4, or IPv6 with
// or without brackets.
std::optional<IpAddress> parse_address(std::string_view text) {
  // "[::1]" is stripped to "::1" and parsed as IPv6.
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    text = text.substr(1, text.size() - 2);
  } else if (text.find(':') == std::string_view::npos) {
    const auto v4 = text::parse_dotted_decimal_ipv4(text);
    return v4 ? std::optional(IpAddress::from_v4_value(*v4)) : std::nullopt;
  }
  const auto v6 = text::parse_ipv6(text);
  return v6 ? std::optional(IpAddress::from_v6_groups(*v6)) : std::nullopt;
}

bool in_block(const IpAddress& address, const IpAddress& block, unsigned prefix_bits) {
  if (address.is_v4() != block.is_v4()) return false;
  const auto& a = address.bytes();
  const auto& b = block.bytes();
  const unsigned whole = prefix_bits / 8;
  if (!std::equal(a.begin(), a.begin() + whole, b.begin())) return false;
  const unsigned rest = prefix_bits % 8;
  if (rest == 0) return true;
  // With a prefix of 20, rest is 4 and the mask is 0xF0, which compares the top four bits of the
  // third byte.
  const auto mask = static_cast<std::uint8_t>(0xFF << (8 - rest));
  return (a[whole] & mask) == (b[whole] & mask);
}

NoProxyEntry name_entry(std::string_view name, std::optional<std::uint16_t> port = std::nullopt) {
  // "*.example.com" becomes ".example.com", and the step below then gives "example.com".
  if (name.size() > 1 && name.front() == '*' && name[1] == '.') name.remove_prefix(1);
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  NoProxyEntry entry;
  entry.kind = NoProxyEntry::Kind::Name;
  entry.name = normalise_host(name);
  entry.port = port;
  return entry;
}

// One entry of the list, as parse_no_proxy describes them.
NoProxyEntry parse_entry(std::string_view item) {
  // The entry "*" alone matches every host on every port.
  if (item == "*") return NoProxyEntry{NoProxyEntry::Kind::Everything, "", {}, 0, {}};

  if (const std::size_t slash = item.find('/'); slash != std::string_view::npos) {
    const auto address = parse_address(item.substr(0, slash));
    const auto bits = parse_decimal(item.substr(slash + 1), 3);
    // A block whose address or prefix length does not parse, or whose prefix is longer than the
    // address, is kept as a name entry of the whole item.
    if (!address || !bits || *bits > (address->is_v4() ? 32u : 128u)) return name_entry(item);
    return NoProxyEntry{NoProxyEntry::Kind::Block, "", address, *bits, {}};
  }

  // The port, if any: after "]" for a bracketed IPv6 address, else after
  // the only colon (a bare IPv6 address has several, and no port).
  std::string_view host = item;
  std::optional<std::uint16_t> port;
  std::size_t colon = std::string_view::npos;
  // For "[::1]:8080" the colon is right after "]". A bare "::1" has several colons and gets no
  // port.
  if (item.front() == '[') {
    const std::size_t close = item.find(']');
    if (close != std::string_view::npos && close + 1 < item.size()) colon = close + 1;
  } else if (std::count(item.begin(), item.end(), ':') == 1) {
    colon = item.find(':');
  }
  if (colon != std::string_view::npos) {
    if (item[colon] == ':') port = text::parse_port(item.substr(colon + 1), 5);
    // A port that fails to parse, as in "example.com:abc", or text after "]" that is not ":port",
    // turns the whole item into a name entry.
    if (!port) return name_entry(item);
    host = item.substr(0, colon);
  }
  // "*:443" matches every host, but only on port 443.
  if (host == "*") return NoProxyEntry{NoProxyEntry::Kind::Everything, "", {}, 0, port};
  if (const auto address = parse_address(host)) {
    return NoProxyEntry{NoProxyEntry::Kind::Address, "", address, 0, port};
  }
  return name_entry(host, port);
}

}  // namespace

std::string normalise_host(std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  return text::ascii_lowercase(host);
}

std::vector<NoProxyEntry> parse_no_proxy(std::string_view value) {
  std::vector<NoProxyEntry> entries;
  // Items are split on commas with tabs and spaces trimmed, and empty items such as those from
  // ",," are skipped.
  text::for_each_item(value, ',', text::kTabOrSpace, [&](std::string_view item) {
    if (!item.empty()) entries.push_back(parse_entry(item));
  });
  return entries;
}

bool bypasses_proxy(const std::vector<NoProxyEntry>& entries, std::string_view host,
                    std::uint16_t port) {
  const std::string name = normalise_host(host);
  // Address and block entries match only a host written as an address; a name is never resolved
  // here.
  const std::optional<IpAddress> address = parse_address(name);
  for (const NoProxyEntry& entry : entries) {
    // An entry tied to a port is skipped for any other port.
    if (entry.port && *entry.port != port) continue;
    switch (entry.kind) {
      case NoProxyEntry::Kind::Everything:
        return true;
      case NoProxyEntry::Kind::Name:
        // An entry such as "*." normalises to an empty name and matches nothing.
        if (entry.name.empty()) break;
        if (name == entry.name) return true;
        // A domain covers the names beneath it: "example.com" covers
        // "www.example.com" but not "badexample.com".
        if (name.size() > entry.name.size() && name.ends_with(entry.name) &&
            name[name.size() - entry.name.size() - 1] == '.') {
          return true;
        }
        break;
      case NoProxyEntry::Kind::Address:
        // Equality is between parsed addresses, so "::1" and "[::1]" count as the same address.
        if (address && *address == *entry.address) return true;
        break;
      case NoProxyEntry::Kind::Block:
        if (address && in_block(*address, *entry.address, entry.prefix_bits)) return true;
        break;
    }
  }
  return false;
}

}  // namespace tarlix::http
