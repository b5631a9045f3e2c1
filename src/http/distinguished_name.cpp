#include "http/distinguished_name.hpp"

#include <array>
#include <cstdint>
#include <span>

#include "text/hex.hpp"

namespace tarlix::http {
namespace {

struct ShortName {
  std::string_view oid;
  std::string_view name;
};

// The attribute types of certificate names in common use, with the short
// names OpenSSL gives them (its own long name where it has no short one).
constexpr std::array<ShortName, 26> kShortNames{{
    {"2.5.4.3", "CN"},
    {"2.5.4.4", "SN"},
    {"2.5.4.5", "serialNumber"},
    {"2.5.4.6", "C"},
    {"2.5.4.7", "L"},
    {"2.5.4.8", "ST"},
    {"2.5.4.9", "street"},
    {"2.5.4.10", "O"},
    {"2.5.4.11", "OU"},
    {"2.5.4.12", "title"},
    {"2.5.4.13", "description"},
    {"2.5.4.15", "businessCategory"},
    {"2.5.4.17", "postalCode"},
    {"2.5.4.41", "name"},
    {"2.5.4.42", "GN"},
    {"2.5.4.43", "initials"},
    {"2.5.4.44", "generationQualifier"},
    {"2.5.4.46", "dnQualifier"},
    {"2.5.4.65", "pseudonym"},
    {"2.5.4.97", "organizationIdentifier"},
    {"1.2.840.113549.1.9.1", "emailAddress"},
    {"0.9.2342.19200300.100.1.1", "UID"},
    {"0.9.2342.19200300.100.1.25", "DC"},
    {"1.3.6.1.4.1.311.60.2.1.1", "jurisdictionL"},
    {"1.3.6.1.4.1.311.60.2.1.2", "jurisdictionST"},
    {"1.3.6.1.4.1.311.60.2.1.3", "jurisdictionC"},
}};

void append_escaped_value(std::string& out, std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c < 0x20 || c == 0x7F) {
      out += '\\';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      continue;
    }
    const bool special =
        c == '"' || c == '+' || c == ',' || c == ';' || c == '<' || c == '>' || c == '\\';
    const bool at_start = i == 0 && (c == '#' || c == ' ');
    const bool blank_at_end = i + 1 == value.size() && c == ' ';
    if (special || at_start || blank_at_end) out += '\\';
    out += static_cast<char>(c);
  }
}

void append_attribute(std::string& out, const NameAttribute& attribute) {
  const std::optional<std::string_view> name = attribute_short_name(attribute.oid);
  out += name ? *name : std::string_view(attribute.oid);
  out += '=';
  if (attribute.is_der) {
    out += '#';
    out += text::upper_hex(std::span(reinterpret_cast<const std::uint8_t*>(attribute.value.data()),
                                     attribute.value.size()));
  } else {
    append_escaped_value(out, attribute.value);
  }
}

}  // namespace

std::optional<std::string_view> attribute_short_name(std::string_view oid) {
  for (const ShortName& entry : kShortNames) {
    if (entry.oid == oid) return entry.name;
  }
  return std::nullopt;
}

std::string format_distinguished_name(const std::vector<RelativeName>& rdns) {
  std::string out;
  for (auto rdn = rdns.rbegin(); rdn != rdns.rend(); ++rdn) {
    if (rdn != rdns.rbegin()) out += ',';
    for (auto attribute = rdn->rbegin(); attribute != rdn->rend(); ++attribute) {
      if (attribute != rdn->rbegin()) out += '+';
      append_attribute(out, *attribute);
    }
  }
  return out;
}

}  // namespace tarlix::http
