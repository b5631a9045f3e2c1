#include "http/winhttp_response.hpp"

#include <utility>

#include "records/header_map.hpp"
#include "text/ascii.hpp"

namespace tarlix::http {

namespace {

// The text of an error code: what comes before and after the place that the
// exchange failed to reach, and whether the certificate's problems follow.
struct ErrorText {
  std::uint32_t code;
  std::string_view before;
  std::string_view after;
  bool lists_certificate_problems = false;
};

constexpr std::string_view kCertificateBefore = "the certificate of ";
constexpr std::string_view kCertificateAfter = " was not accepted";

constexpr ErrorText kErrorTexts[] = {
    {winhttp_error::kCannotConnect, "could not connect to ", ""},
    {winhttp_error::kNameNotResolved, "could not resolve the name of ", ""},
    {winhttp_error::kConnectionError, "the connection to ", " was reset or closed"},
    {winhttp_error::kInvalidServerResponse, "the response from ",
     " is not HTTP/1.1, or the connection closed early"},
    {winhttp_error::kSecureFailure, kCertificateBefore, kCertificateAfter, true},
    {winhttp_error::kSecureInvalidCa, kCertificateBefore, kCertificateAfter, true},
    {winhttp_error::kSecureCertCnInvalid, kCertificateBefore, kCertificateAfter, true},
    {winhttp_error::kSecureCertDateInvalid, kCertificateBefore, kCertificateAfter, true},
    {winhttp_error::kSecureCertRevoked, kCertificateBefore, kCertificateAfter, true},
    {winhttp_error::kSecureInvalidCert, kCertificateBefore, kCertificateAfter, true},
    // Wine reports every certificate that fails verification this way.
    {winhttp_error::kSecureChannelError, "the TLS handshake with ",
     " failed: its certificate was not accepted, or no TLS version or cipher is shared"},
    {winhttp_error::kClientAuthCertNeeded, "", " asks for a client certificate"},
    {winhttp_error::kTimeout, "WinHTTP timed out waiting for ", ""},
};

constexpr ErrorText kOtherError = {0, "the exchange with ", " failed"};

// What a certificate problem reported by SECURE_FAILURE means, in the order
// the texts are listed.
constexpr std::pair<std::uint32_t, std::string_view> kCertificateProblems[] = {
    {winhttp_certificate_flag::kInvalidCa, "it was issued by an authority that is not trusted"},
    {winhttp_certificate_flag::kNameInvalid, "it does not name the host"},
    {winhttp_certificate_flag::kDateInvalid, "it has expired or is not yet valid"},
    {winhttp_certificate_flag::kRevoked, "it has been revoked"},
    {winhttp_certificate_flag::kRevocationFailed, "its revocation could not be checked"},
    {winhttp_certificate_flag::kWrongUsage, "it is not meant for a server"},
    {winhttp_certificate_flag::kInvalidCertificate, "it is not valid"},
    {winhttp_certificate_flag::kSecurityChannelError, "the secure channel failed"},
};

const ErrorText& error_text_of(std::uint32_t code) {
  for (const ErrorText& text : kErrorTexts) {
    if (text.code == code) return text;
  }
  return kOtherError;
}

// Appends `unit`, a UTF-16 code unit above U+00FF, as UTF-8; a surrogate
// alone encodes no character and becomes U+FFFD.
void append_utf8(std::string& out, char16_t unit) {
  const std::uint32_t value = unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit;
  if (value < 0x800) {
    out += static_cast<char>(0xC0 | (value >> 6));
  } else {
    out += static_cast<char>(0xE0 | (value >> 12));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (value & 0x3F));
}

}  // namespace

std::string winhttp_error_text(std::uint32_t code, std::uint32_t certificate_problems,
                               std::string_view where) {
  const ErrorText& text = error_text_of(code);
  std::string what;
  what.append(text.before).append(where).append(text.after);
  if (text.lists_certificate_problems) {
    std::string_view separator = ": ";
    for (const auto& [flag, problem] : kCertificateProblems) {
      if ((certificate_problems & flag) != 0) {
        what.append(separator).append(problem);
        separator = "; ";
      }
    }
  }
  return what + " (WinHTTP error " + std::to_string(code) + ")";
}

std::string head_bytes(std::u16string_view head) {
  std::string bytes;
  bytes.reserve(head.size());
  for (char16_t unit : head) {
    if (unit <= 0xFF) {
      bytes += static_cast<char>(unit);
    } else {
      append_utf8(bytes, unit);
    }
  }
  return bytes;
}

ResponseHead with_location(ResponseHead head, std::string_view location) {
  HeaderMap fields;
  bool replaced = false;
  for (auto& [name, value] : head.headers.fields()) {
    if (!replaced && text::ascii_iequals(name, "Location")) {
      fields.append(name, std::string(text::trim(location, text::kHttpWhitespace)));
      replaced = true;
    } else {
      fields.append(name, value);
    }
  }
  head.headers = std::move(fields);
  return head;
}

std::optional<std::uint64_t> announced_length(const ResponseHead& head, Method method) {
  const std::uint16_t status = head.status_code;
  if (method == Method::Head || status < 200 || status == 204 || status == 304 ||
      head.headers.contains("Transfer-Encoding")) {
    return std::nullopt;
  }
  const auto value = head.headers.find("Content-Length");
  if (!value || value->empty() || value->size() > 19) return std::nullopt;
  std::uint64_t length = 0;
  for (char c : *value) {
    if (c < '0' || c > '9') return std::nullopt;
    length = length * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return length;
}

}  // namespace tarlix::http
