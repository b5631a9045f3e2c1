#include "http/no_proxy.hpp"

#include <algorithm>

#include "text/ascii.hpp"
#include "url/ip_literal.hpp"

namespace tarlix::http {

namespace {

// A decimal number of at most `digits` digits, no sign, no blanks.
std::optional<unsigned> parse_decimal(std::string_view text, std::size_t digits) {
  if (text.empty() || text.size() > digits) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (!text::is_ascii_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

std::optional<std::uint16_t> parse_port(std::string_view text) {
  const auto port = parse_decimal(text, 5);
  if (!port || *port > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(*port);
}

// Four decimal numbers of 0 to 255 separated by dots. Unlike a URL's host,
// "10.1" or "0x0a.0.0.1" is no address here: in a list of exceptions such
// shorthand would more likely be a slip than mean 10.0.0.1.
std::optional<IpAddress> parse_dotted_ipv4(std::string_view text) {
  std::array<std::uint8_t, 4> octets{};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t end = i < 3 ? text.find('.') : text.size();
    if (end == std::string_view::npos) return std::nullopt;
    const auto octet = parse_decimal(text.substr(0, end), 3);
    if (!octet || *octet > 255) return std::nullopt;
    octets[i] = static_cast<std::uint8_t>(*octet);
    text.remove_prefix(i < 3 ? end + 1 : end);
  }
  return IpAddress::v4(octets);
}

std::optional<IpAddress> parse_ipv6(std::string_view text) {
  const auto groups = url::detail::parse_ipv6(text);
  if (!groups) return std::nullopt;
  std::array<std::uint8_t, 16> octets{};
  for (std::size_t i = 0; i < 8; ++i) {
    octets[2 * i] = static_cast<std::uint8_t>((*groups)[i] >> 8);
    octets[2 * i + 1] = static_cast<std::uint8_t>((*groups)[i] & 0xFF);
  }
  return IpAddress::v6(octets);
}

// An address as written in an entry or a host: dotted IPv4, or IPv6 with
// or without brackets.
std::optional<IpAddress> parse_address(std::string_view text) {
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    return parse_ipv6(text.substr(1, text.size() - 2));
  }
  if (text.find(':') != std::string_view::npos) return parse_ipv6(text);
  return parse_dotted_ipv4(text);
}

bool in_block(const IpAddress& address, const IpAddress& block, unsigned prefix_bits) {
  if (address.is_v4() != block.is_v4()) return false;
  const auto& a = address.bytes();
  const auto& b = block.bytes();
  const unsigned whole = prefix_bits / 8;
  if (!std::equal(a.begin(), a.begin() + whole, b.begin())) return false;
  const unsigned rest = prefix_bits % 8;
  if (rest == 0) return true;
  const auto mask = static_cast<std::uint8_t>(0xFF << (8 - rest));
  return (a[whole] & mask) == (b[whole] & mask);
}

NoProxyEntry name_entry(std::string_view name, std::optional<std::uint16_t> port = std::nullopt) {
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
  if (item == "*") return NoProxyEntry{NoProxyEntry::Kind::Everything, "", {}, 0, {}};

  if (const std::size_t slash = item.find('/'); slash != std::string_view::npos) {
    const auto address = parse_address(item.substr(0, slash));
    const auto bits = parse_decimal(item.substr(slash + 1), 3);
    if (!address || !bits || *bits > (address->is_v4() ? 32u : 128u)) return name_entry(item);
    return NoProxyEntry{NoProxyEntry::Kind::Block, "", address, *bits, {}};
  }

  // The port, if any: after "]" for a bracketed IPv6 address, else after
  // the only colon (a bare IPv6 address has several, and no port).
  std::string_view host = item;
  std::optional<std::uint16_t> port;
  std::size_t colon = std::string_view::npos;
  if (item.front() == '[') {
    const std::size_t close = item.find(']');
    if (close != std::string_view::npos && close + 1 < item.size()) colon = close + 1;
  } else if (std::count(item.begin(), item.end(), ':') == 1) {
    colon = item.find(':');
  }
  if (colon != std::string_view::npos) {
    if (item[colon] == ':') port = parse_port(item.substr(colon + 1));
    if (!port) return name_entry(item);
    host = item.substr(0, colon);
  }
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
  text::for_each_item(value, ',', text::kTabOrSpace, [&](std::string_view item) {
    if (!item.empty()) entries.push_back(parse_entry(item));
  });
  return entries;
}

bool bypasses_proxy(const std::vector<NoProxyEntry>& entries, std::string_view host,
                    std::uint16_t port) {
  const std::string name = normalise_host(host);
  const std::optional<IpAddress> address = parse_address(name);
  for (const NoProxyEntry& entry : entries) {
    if (entry.port && *entry.port != port) continue;
    switch (entry.kind) {
      case NoProxyEntry::Kind::Everything:
        return true;
      case NoProxyEntry::Kind::Name:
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
