#include "cli/url_dump.hpp"

#include <array>
#include <optional>
#include <string_view>

#include "common/ip_address.hpp"
#include "text/escape.hpp"
#include "url/redact.hpp"

namespace tarlix::cli {
namespace {

void append_quoted(std::string& out, std::string_view value) {
  out += '"';
  text::append_escaped(out, value, text::Quoting::DoubleQuote);
  out += '"';
}

void append_optional(std::string& out, std::optional<std::string_view> value) {
  if (!value) {
    out += "None";
    return;
  }
  out += "Some(";
  append_quoted(out, *value);
  out += ')';
}

void append_host(std::string& out, const url::Url& url) {
  switch (url.host_kind()) {
    case url::HostKind::None:
      out += "None";
      return;
    case url::HostKind::Ipv4: {
      const std::uint32_t v4 = *url.ipv4();
      out += "Some(Ipv4(";
      out += format_ip(
          IpAddress::v4({static_cast<std::uint8_t>(v4 >> 24), static_cast<std::uint8_t>(v4 >> 16),
                         static_cast<std::uint8_t>(v4 >> 8), static_cast<std::uint8_t>(v4)}));
      out += "))";
      return;
    }
    case url::HostKind::Ipv6: {
      const std::array<std::uint16_t, 8> pieces = *url.ipv6();
      std::array<std::uint8_t, 16> bytes{};
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(pieces[i] >> 8);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(pieces[i]);
      }
      out += "Some(Ipv6(";
      out += format_ip(IpAddress::v6(bytes));
      out += "))";
      return;
    }
    case url::HostKind::Domain:
    case url::HostKind::Opaque:
    case url::HostKind::Empty:
      out += "Some(Domain(";
      append_quoted(out, *url.host());
      out += "))";
      return;
  }
}

}  // namespace

std::string debug_dump(const url::Url& url) {
  std::string out = "Url { scheme: ";
  append_quoted(out, url.scheme());
  out += url.cannot_be_a_base() ? ", cannot_be_a_base: true" : ", cannot_be_a_base: false";
  out += ", username: ";
  append_quoted(out, url.username());
  out += ", password: ";
  append_optional(out, url.password().empty()
                           ? std::nullopt
                           : std::optional<std::string_view>(url::kPasswordMask));
  out += ", host: ";
  append_host(out, url);
  out += ", port: ";
  out += url.port() ? "Some(" + std::to_string(*url.port()) + ")" : std::string("None");
  out += ", path: ";
  append_quoted(out, url.path());
  out += ", query: ";
  append_optional(out, url.query());
  out += ", fragment: ";
  append_optional(out, url.fragment());
  out += " }";
  return out;
}

}  // namespace tarlix::cli
