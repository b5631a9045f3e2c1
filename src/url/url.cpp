#include "url/url.hpp"

#include <array>

#include "url/scheme.hpp"

namespace tarlix::url {
namespace {

struct ErrorText {
  ParseError error;
  std::string_view text;
};

constexpr std::array<ErrorText, 10> kErrorTexts{{
    {ParseError::RelativeUrlWithoutBase, "relative URL without a base"},
    {ParseError::RelativeUrlWithOpaqueBase, "relative URL with a cannot-be-a-base base"},
    {ParseError::EmptyHost, "empty host"},
    {ParseError::InvalidDomainCharacter, "invalid domain character"},
    {ParseError::InvalidHostCharacter, "invalid host character"},
    {ParseError::InvalidInternationalDomainName, "invalid international domain name"},
    {ParseError::InvalidPort, "invalid port number"},
    {ParseError::InvalidIpv4Address, "invalid IPv4 address"},
    {ParseError::InvalidIpv6Address, "invalid IPv6 address"},
    {ParseError::InputTooLong, "URLs more than 4 GB are not supported"},
}};

}  // namespace

std::string_view describe(ParseError error) {
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.error == error) return entry.text;
  }
  return "invalid URL";
}

bool Url::is_special() const { return detail::find_special_scheme(scheme()) != nullptr; }

std::optional<std::string_view> Url::host() const {
  if (host_kind_ == HostKind::None) return std::nullopt;
  return slice(host_begin_, host_end_);
}

std::optional<std::string_view> Url::network_host() const {
  if (host_kind_ == HostKind::Ipv6) return slice(host_begin_ + 1, host_end_ - 1);
  return host();
}

std::optional<std::uint32_t> Url::ipv4() const {
  if (host_kind_ != HostKind::Ipv4) return std::nullopt;
  return ipv4_;
}

std::optional<std::array<std::uint16_t, 8>> Url::ipv6() const {
  if (host_kind_ != HostKind::Ipv6) return std::nullopt;
  return ipv6_;
}

std::optional<std::uint16_t> Url::port_or_default() const {
  if (port_) return port_;
  const detail::SpecialScheme* special = detail::find_special_scheme(scheme());
  return special != nullptr ? special->default_port : std::nullopt;
}

std::optional<std::string_view> Url::query() const {
  if (!has_query_) return std::nullopt;
  return slice(query_begin_, query_end_);
}

std::optional<std::string_view> Url::fragment() const {
  if (!has_fragment_) return std::nullopt;
  return slice(fragment_begin_, href_.size());
}

}  // namespace tarlix::url
