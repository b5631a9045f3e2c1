// libFuzzer target for the certificate readers: DER bytes read by OpenSSL
// and turned into their facts (read_certificate), distinguished names
// written as RFC 4514 text (format_distinguished_name), the address of a
// subject alternative name and the serial number in hex. Besides the
// sanitizers' checks: a written name reads back, by an RFC 4514 reader of
// this file's own, to the attributes it was written from; the subject and
// issuer of a certificate read back to as many attributes as the
// certificate holds; an address reads back to its octets; a serial is its
// bytes in upper-case hex without leading zero bytes; and writing a name
// or a serial takes work linear in its size.
//
// Input: the first byte picks the reader; the rest is its input. For a
// name, the rest is a list of attributes: a byte whose low bits pick the
// type, bit 6 a DER value and bit 7 a new RDN, a length byte, the value.
#include <arpa/inet.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../support/work.hpp"
#include "http/certificate_openssl.hpp"
#include "http/certificate_text.hpp"
#include "http/distinguished_name.hpp"

namespace {

using tarlix::fuzz::require;
using tarlix::fuzz::require_linear;
using tarlix::http::NameAttribute;
using tarlix::http::RelativeName;

// Types with a short name and types without one.
constexpr std::array<std::string_view, 8> kTypes = {
    "2.5.4.3",
    "2.5.4.6",
    "2.5.4.10",
    "1.2.840.113549.1.9.1",
    "0.9.2342.19200300.100.1.25",
    "2.5.4.99",
    "1.3.6.1.4.1.99999.7",
    "2.5.4.97",
};

std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string upper_hex(std::string_view data) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : data) {
    out += kHex[static_cast<unsigned char>(c) >> 4];
    out += kHex[static_cast<unsigned char>(c) & 0xF];
  }
  return out;
}

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

// One attribute as read back: its type as written and its value, the DER
// bytes for a "#" value.
struct ReadAttribute {
  std::string type;
  std::string value;
  bool is_der = false;
};

// Reads RFC 4514 text: RDNs separated by unescaped ",", attributes by
// unescaped "+", each `type=value`; in a value "\" escapes one character or
// writes a byte as two hex digits, and a leading unescaped "#" starts hex
// DER. nullopt for text that breaks these rules.
std::optional<std::vector<std::vector<ReadAttribute>>> read_name(std::string_view text) {
  std::vector<std::vector<ReadAttribute>> rdns;
  if (text.empty()) return rdns;
  rdns.emplace_back();
  std::size_t at = 0;
  while (true) {
    const std::size_t equals = text.find('=', at);
    if (equals == std::string_view::npos) return std::nullopt;
    ReadAttribute attribute;
    attribute.type = std::string(text.substr(at, equals - at));
    at = equals + 1;
    attribute.is_der = at < text.size() && text[at] == '#';
    if (attribute.is_der) ++at;
    while (at < text.size() && text[at] != ',' && text[at] != '+') {
      if (attribute.is_der) {
        if (at + 1 >= text.size()) return std::nullopt;
        const auto high = hex_digit(text[at]);
        const auto low = hex_digit(text[at + 1]);
        if (!high || !low) return std::nullopt;
        attribute.value += static_cast<char>(*high * 16 + *low);
        at += 2;
      } else if (text[at] == '\\') {
        if (at + 1 >= text.size()) return std::nullopt;
        const auto high = hex_digit(text[at + 1]);
        const auto low = at + 2 < text.size() ? hex_digit(text[at + 2]) : std::nullopt;
        if (high && low) {
          attribute.value += static_cast<char>(*high * 16 + *low);
          at += 3;
        } else {
          attribute.value += text[at + 1];
          at += 2;
        }
      } else {
        attribute.value += text[at++];
      }
    }
    rdns.back().push_back(std::move(attribute));
    if (at == text.size()) return rdns;
    if (text[at] == ',') rdns.emplace_back();
    ++at;
  }
}

std::vector<RelativeName> name_of(std::string_view input) {
  std::vector<RelativeName> rdns;
  while (input.size() >= 2) {
    const auto kind = static_cast<unsigned char>(input[0]);
    const std::size_t length =
        std::min<std::size_t>(static_cast<unsigned char>(input[1]), input.size() - 2);
    if (rdns.empty() || (kind & 0x80) != 0) rdns.emplace_back();
    rdns.back().push_back(NameAttribute{std::string(kTypes[kind % kTypes.size()]),
                                        std::string(input.substr(2, length)), (kind & 0x40) != 0});
    input.remove_prefix(2 + length);
  }
  return rdns;
}

void check_name(std::string_view input) {
  const std::vector<RelativeName> rdns = name_of(input);
  const auto read = read_name(tarlix::http::format_distinguished_name(rdns));
  require(read.has_value() && read->size() == rdns.size());
  // Most specific RDN first, and inside one the last attribute first.
  for (std::size_t i = 0; i < rdns.size(); ++i) {
    const RelativeName& written = rdns[rdns.size() - 1 - i];
    const auto& back = (*read)[i];
    require(back.size() == written.size());
    for (std::size_t k = 0; k < written.size(); ++k) {
      const NameAttribute& attribute = written[written.size() - 1 - k];
      const auto short_name = tarlix::http::attribute_short_name(attribute.oid);
      require(back[k].type == (short_name ? std::string(*short_name) : attribute.oid));
      require(back[k].is_der == attribute.is_der && back[k].value == attribute.value);
    }
  }
}

void check_address(std::string_view octets) {
  const auto text = tarlix::http::alt_name_address(bytes(octets));
  if (octets.size() != 4 && octets.size() != 16) {
    require(!text);
    return;
  }
  require(text.has_value());
  std::array<unsigned char, 16> back{};
  const int family = octets.size() == 4 ? AF_INET : AF_INET6;
  require(inet_pton(family, text->c_str(), back.data()) == 1);
  require(std::string_view(reinterpret_cast<const char*>(back.data()), octets.size()) == octets);
  for (const char c : *text) require(!(c >= 'A' && c <= 'Z'));
}

void check_serial(std::string_view big_endian) {
  std::string_view significant = big_endian;
  while (!significant.empty() && significant.front() == '\0') significant.remove_prefix(1);
  const std::string expected = significant.empty() ? "00" : upper_hex(significant);
  require(tarlix::http::serial_text(false, bytes(big_endian)) == expected);
}

// The name's RDNs repeated to at least 64 RDNs and then four times as
// often: writing the second may cost at most six times the first, as
// tarlix::fuzz::require_linear judges. (Repeating
// the input's bytes instead would shift where its length bytes fall.)
void check_name_work(std::string_view input) {
  const std::vector<RelativeName> rdns = name_of(input);
  if (rdns.empty()) return;
  const std::size_t copies = (64 + rdns.size() - 1) / rdns.size();
  std::vector<RelativeName> shorter;
  for (std::size_t i = 0; i < copies; ++i) shorter.insert(shorter.end(), rdns.begin(), rdns.end());
  std::vector<RelativeName> longer;
  for (int i = 0; i < 4; ++i) longer.insert(longer.end(), shorter.begin(), shorter.end());
  const auto once =
      tarlix::fuzz::work_of([&] { (void)tarlix::http::format_distinguished_name(shorter); });
  const auto four_times =
      tarlix::fuzz::work_of([&] { (void)tarlix::http::format_distinguished_name(longer); });
  require(four_times <= 6 * once);
}

std::size_t attribute_count(const X509_NAME* name) {
  return name == nullptr ? 0 : static_cast<std::size_t>(X509_NAME_entry_count(name));
}

void check_certificate(std::string_view der) {
  const auto* at = reinterpret_cast<const unsigned char*>(der.data());
  std::unique_ptr<X509, decltype(&X509_free)> certificate(
      d2i_X509(nullptr, &at, static_cast<long>(der.size())), X509_free);
  if (!certificate) return;
  const tarlix::CertificateInfo info = tarlix::http::read_certificate(*certificate, nullptr);
  require(!info.chain_length);
  for (const auto& [text, name] :
       {std::pair{info.subject, X509_get_subject_name(certificate.get())},
        std::pair{info.issuer, X509_get_issuer_name(certificate.get())}}) {
    if (!text) continue;
    const auto read = read_name(*text);
    require(read.has_value());
    std::size_t attributes = 0;
    for (const auto& rdn : *read) attributes += rdn.size();
    require(attributes == attribute_count(name));
  }
  if (info.serial) {
    const std::string_view digits =
        std::string_view(*info.serial).substr(info.serial->starts_with('-'));
    require(!digits.empty() && digits.size() % 2 == 0);
    for (const char c : digits) require(hex_digit(c).has_value() && !(c >= 'a' && c <= 'f'));
  }
  if (info.sha256_fingerprint) require(info.sha256_fingerprint->size() == 32 * 3 - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0:
      check_certificate(input);
      break;
    case 1:
      check_name(input);
      check_name_work(input);
      break;
    case 2:
      check_address(input);
      break;
    default:
      check_serial(input);
      require_linear(input, [](std::string_view unit) {
        (void)tarlix::http::serial_text(false, bytes(unit));
      });
      break;
  }
  return 0;
}
