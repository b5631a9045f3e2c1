#include "url/host.hpp"

#include "text/ascii.hpp"
#include "text/ipv4.hpp"
#include "text/ipv6.hpp"
#include "text/utf8.hpp"
#include "url/ascii.hpp"
#include "url/idna.hpp"
#include "url/percent_encoding.hpp"

namespace tarlix::url::detail {
namespace {

std::optional<ParseError> parse_ipv6_host(std::string_view input, Host& host) {
  if (input.size() < 2 || input.back() != ']') return ParseError::InvalidIpv6Address;
  const auto pieces = text::parse_ipv6(input.substr(1, input.size() - 2));
  if (!pieces) return ParseError::InvalidIpv6Address;
  host = Host{HostKind::Ipv6, std::string(1, '['), 0, *pieces};
  host.text += serialize_ipv6(*pieces);
  host.text += ']';
  return std::nullopt;
}

std::optional<ParseError> parse_opaque_host(std::string_view input, Host& host) {
  for (char c : input) {
    if (kForbiddenHostCodePoints.contains(static_cast<unsigned char>(c))) {
      return ParseError::InvalidHostCharacter;
    }
  }
  host = Host::empty();
  append_percent_encoded(host.text, input, EncodeSet::C0Control);
  if (!host.text.empty()) host.kind = HostKind::Opaque;
  return std::nullopt;
}

}  // namespace

std::optional<ParseError> parse_host(std::string_view input, bool opaque, Host& host) {
  if (!input.empty() && input.front() == '[') return parse_ipv6_host(input, host);
  if (opaque) return parse_opaque_host(input, host);

  std::string domain = url::percent_decode(input);
  if (!text::is_valid_utf8(domain)) domain = text::to_valid_utf8(domain);
  std::string ascii;
  if (auto error = domain_to_ascii(domain, ascii)) return error;

  if (ends_in_a_number(ascii)) {
    const auto address = text::parse_url_ipv4(ascii);
    if (!address) return ParseError::InvalidIpv4Address;
    host = Host{HostKind::Ipv4, serialize_ipv4(*address), *address, {}};
    return std::nullopt;
  }
  host = Host{HostKind::Domain, std::move(ascii), 0, {}};
  return std::nullopt;
}

}  // namespace tarlix::url::detail
