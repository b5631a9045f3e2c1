// URLs as web browsers read them: the WHATWG URL Standard's parser and
// serializer.
//
//   auto parsed = tarlix::url::parse("HTTPS://Example.COM:443/a/../b?q#f");
//   if (!parsed) return tarlix::url::describe(parsed.error());
//   parsed.value().href();  // "https://example.com/b?q#f"
//
// `parse` runs the basic URL parser on UTF-8 text, with or without a base
// URL to resolve a relative reference against, and yields a `Url`: the URL in
// its serialized form with a view of each component. The library stands on
// its own: it needs the C++ standard library and tarlix's text helpers
// (src/text) and nothing else; international domain names go through its own
// Unicode tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tarlix::url {

namespace detail {
class Serializer;
}

/// Why a text is not a URL. `describe` gives the text of each.
enum class ParseError : std::uint8_t {
  RelativeUrlWithoutBase,          ///< no scheme, and no base URL to resolve against
  RelativeUrlWithOpaqueBase,       ///< no scheme, and the base URL cannot be a base
  EmptyHost,                       ///< a host is required but empty
  InvalidDomainCharacter,          ///< a domain holds a code point forbidden in domains
  InvalidHostCharacter,            ///< a host of a non-special URL holds a forbidden code point
  InvalidInternationalDomainName,  ///< the domain-to-ASCII conversion rejects the domain
  InvalidPort,                     ///< a port that is not a decimal number up to 65535
  InvalidIpv4Address,              ///< the host ends in a number but is no valid IPv4 address
  InvalidIpv6Address,              ///< a bracketed host that is no valid IPv6 address
  InputTooLong,                    ///< the input is longer than 4 GB
};

/// The short lower-case English text of `error`, e.g. "empty host".
std::string_view describe(ParseError error);

/// What a URL's host is.
enum class HostKind : std::uint8_t {
  None,    ///< the URL has no host
  Domain,  ///< a domain in lower-case ASCII (international names in their xn-- form)
  Ipv4,    ///< an IPv4 address
  Ipv6,    ///< an IPv6 address
  Opaque,  ///< the percent-encoded host of a non-special URL
  Empty,   ///< the empty host (file URLs, non-special URLs such as "sc://")
};

/// A parsed URL, held as its serialization plus the place of each component
/// within it. Immutable; cheap to copy (one string).
class Url {
 public:
  /// The whole serialized URL.
  const std::string& href() const { return href_; }

  /// The scheme in lower case, without the ":".
  std::string_view scheme() const { return slice(0, scheme_end_); }
  /// True for ftp, file, http, https, ws and wss.
  bool is_special() const;

  /// The percent-encoded user name; empty when there is none.
  std::string_view username() const { return slice(username_begin_, username_end_); }
  /// The percent-encoded password; empty when there is none.
  std::string_view password() const { return slice(password_begin_, password_end_); }

  /// The serialized host: a domain, dotted IPv4, bracketed compressed IPv6,
  /// an opaque host or ""; nullopt when the URL has no host.
  std::optional<std::string_view> host() const;
  /// The host as a network name, to resolve or connect to: host() with an
  /// IPv6 address written without its square brackets ("::1" for
  /// "http://[::1]/"), any other host as host() writes it; nullopt when the
  /// URL has no host. The view lives as long as the Url.
  std::optional<std::string_view> network_host() const;
  /// What the host is.
  HostKind host_kind() const { return host_kind_; }
  /// The address as a 32-bit number (first octet highest) for an IPv4 host.
  std::optional<std::uint32_t> ipv4() const;
  /// The eight 16-bit pieces for an IPv6 host.
  std::optional<std::array<std::uint16_t, 8>> ipv6() const;

  /// The port; nullopt when none was given or it was the scheme's default.
  std::optional<std::uint16_t> port() const { return port_; }
  /// The port, or else the scheme's default port (80 for http, ...).
  std::optional<std::uint16_t> port_or_default() const;

  /// The serialized path: "/"-separated segments, or the opaque path.
  std::string_view path() const { return slice(path_begin_, path_end_); }
  /// The percent-encoded query without "?"; nullopt when there is none.
  std::optional<std::string_view> query() const;
  /// The percent-encoded fragment without "#"; nullopt when there is none.
  std::optional<std::string_view> fragment() const;

  /// True when the path is opaque ("mailto:x", "data:..."): such a URL has
  /// no host and cannot serve as a base for relative references.
  bool cannot_be_a_base() const { return opaque_path_; }

  /// URLs are equal when their serializations are.
  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  friend class detail::Serializer;
  Url() = default;

  std::string_view slice(std::size_t begin, std::size_t end) const {
    return std::string_view(href_).substr(begin, end - begin);
  }

  std::string href_;
  std::size_t scheme_end_ = 0;
  std::size_t username_begin_ = 0, username_end_ = 0;
  std::size_t password_begin_ = 0, password_end_ = 0;
  std::size_t host_begin_ = 0, host_end_ = 0;
  std::size_t path_begin_ = 0, path_end_ = 0;
  std::size_t query_begin_ = 0, query_end_ = 0;
  std::size_t fragment_begin_ = 0;
  std::optional<std::uint16_t> port_;
  HostKind host_kind_ = HostKind::None;
  bool opaque_path_ = false;
  bool has_query_ = false;
  bool has_fragment_ = false;
  std::uint32_t ipv4_ = 0;
  std::array<std::uint16_t, 8> ipv6_{};
};

/// The outcome of `parse`: a Url or the ParseError that stopped it.
class [[nodiscard]] ParseResult {
 public:
  ParseResult(Url url) : state_(std::move(url)) {}
  ParseResult(ParseError error) : state_(error) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  /// The parsed URL; only when ok().
  const Url& value() const& { return std::get<0>(state_); }
  Url& value() & { return std::get<0>(state_); }
  Url&& value() && { return std::get<0>(std::move(state_)); }

  /// The failure; only when !ok().
  ParseError error() const { return std::get<1>(state_); }

 private:
  std::variant<Url, ParseError> state_;
};

/// Parses `input` (UTF-8; ill-formed sequences are read as U+FFFD) as a URL,
/// resolving it against `base` when given. Leading and trailing C0 controls
/// and spaces are ignored, tabs and line breaks anywhere are dropped.
ParseResult parse(std::string_view input, const Url* base = nullptr);

/// `input` with each "%" followed by two hex digits (either case) replaced
/// by the byte they name; any other "%" stays as it is ("%zz", "%4" at the
/// end). Every byte value may come out, NUL and bytes that are no UTF-8
/// included: decode a component (a user name, a password) only where its
/// bytes are wanted as they are. Cannot fail; the result is never longer
/// than `input`.
std::string percent_decode(std::string_view input);

}  // namespace tarlix::url
