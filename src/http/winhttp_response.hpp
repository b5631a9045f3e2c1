// What the WinHTTP transport makes of WinHTTP's answers, worked out from the
// answers alone: the text of an error code, the response head back in the
// bytes that arrived, its Location field as received, and the body length
// the head announces. Kept apart from the WinHTTP calls
// (winhttp_transport.cpp, Windows only) so that it builds and is tested on
// every system; the codes and flags below are winhttp.h's values, which the
// transport checks against the system's header when it is built.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "http/response_head.hpp"
#include "http/transport.hpp"

namespace tarlix::http {

/// Error codes of WinHTTP (ERROR_WINHTTP_*) that the transport names.
namespace winhttp_error {
inline constexpr std::uint32_t kTimeout = 12002;
inline constexpr std::uint32_t kNameNotResolved = 12007;
inline constexpr std::uint32_t kCannotConnect = 12029;
inline constexpr std::uint32_t kConnectionError = 12030;
inline constexpr std::uint32_t kSecureCertDateInvalid = 12037;
inline constexpr std::uint32_t kSecureCertCnInvalid = 12038;
inline constexpr std::uint32_t kClientAuthCertNeeded = 12044;
inline constexpr std::uint32_t kSecureInvalidCa = 12045;
inline constexpr std::uint32_t kInvalidServerResponse = 12152;
inline constexpr std::uint32_t kSecureChannelError = 12157;
inline constexpr std::uint32_t kSecureInvalidCert = 12169;
inline constexpr std::uint32_t kSecureCertRevoked = 12170;
inline constexpr std::uint32_t kSecureFailure = 12175;
}  // namespace winhttp_error

/// The flags of a certificate problem that WinHTTP's SECURE_FAILURE
/// callback reports (WINHTTP_CALLBACK_STATUS_FLAG_*).
namespace winhttp_certificate_flag {
inline constexpr std::uint32_t kRevocationFailed = 0x00000001;
inline constexpr std::uint32_t kInvalidCertificate = 0x00000002;
inline constexpr std::uint32_t kRevoked = 0x00000004;
inline constexpr std::uint32_t kInvalidCa = 0x00000008;
inline constexpr std::uint32_t kNameInvalid = 0x00000010;
inline constexpr std::uint32_t kDateInvalid = 0x00000020;
inline constexpr std::uint32_t kWrongUsage = 0x00000040;
inline constexpr std::uint32_t kSecurityChannelError = 0x80000000;
}  // namespace winhttp_certificate_flag

/// The text of the WinHTTP error `code` that ended an exchange with `where`
/// ("127.0.0.1 port 443", or "the proxy <authority>"), as the cause line
/// shows it: what failed, naming `where`, then " (WinHTTP error <code>)".
/// A code the transport does not name reads "the exchange with <where>
/// failed". For the certificate codes (SECURE_FAILURE, SECURE_INVALID_CA,
/// SECURE_CERT_CN_INVALID, SECURE_CERT_DATE_INVALID, SECURE_CERT_REVOKED,
/// SECURE_INVALID_CERT) the text "the certificate of <where> was not
/// accepted" is followed by ": " and what each flag set in
/// `certificate_problems` means, joined by "; " (e.g. "it has been
/// revoked"); other codes ignore the flags. Cannot fail.
std::string winhttp_error_text(std::uint32_t code, std::uint32_t certificate_problems,
                               std::string_view where);

/// A response head as WinHTTP holds it (UTF-16, one code unit per byte
/// received) back in bytes. A code unit above U+00FF, which WinHTTP would
/// only make by decoding the bytes itself, is written as its UTF-8; a
/// surrogate, each on its own, as U+FFFD (EF BF BD). Cannot fail.
std::string head_bytes(std::u16string_view head);

/// `head` with the value of its first Location field (matched without
/// regard to case) replaced by `location`, with HTTP whitespace trimmed from
/// its ends; the other fields keep their names, values and order. A head
/// without Location is returned as it was. Cannot fail.
ResponseHead with_location(ResponseHead head, std::string_view location);

/// The body length that `head`, the answer to `method`, announces: its
/// Content-Length when that is 1 to 19 decimal digits; nullopt when the
/// method is HEAD, the status is 1xx, 204 or 304, the body is chunked
/// (any Transfer-Encoding), or Content-Length is absent or anything else.
/// Cannot fail.
std::optional<std::uint64_t> announced_length(const ResponseHead& head, Method method);

}  // namespace tarlix::http
