#include "url/ip_literal.hpp"

#include "text/ascii.hpp"
#include "text/ipv4.hpp"

namespace tarlix::url::detail {

bool ends_in_a_number(std::string_view domain) {
  if (domain.empty()) return false;
  if (domain.back() == '.') domain.remove_suffix(1);
  const std::size_t dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  if (!last.empty()) {
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && text::is_ascii_digit(c);
    if (all_digits) return true;
  }
  return text::is_url_ipv4_number(last);
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
  return out;
}

std::string serialize_ipv6(const Ipv6Pieces& address) {
  std::string out;
  text::append_ipv6(out, address);
  return out;
}

}  // namespace tarlix::url::detail
