// The facts of the certificate a server presented for a TLS connection:
// names, dates, key, signature and fingerprint, as the system's own
// certificate functions read them. Each member is absent where the system
// cannot tell it; nothing here judges whether the certificate is trusted.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/error.hpp"

namespace tarlix {

/// One certificate's facts. Texts are UTF-8 as the certificate holds them
/// (control characters included: whoever shows them escapes them).
struct CertificateInfo {
  /// The subject's distinguished name in RFC 4514 text, most specific part
  /// first: "CN=www.example.test,O=Example\, Inc.,C=NZ".
  std::optional<std::string> subject;
  /// The issuer's distinguished name, written as `subject` is.
  std::optional<std::string> issuer;
  /// The DNS names and IP addresses of the subject alternative names, in
  /// certificate order (IPv4 dotted, IPv6 in RFC 5952 form); other kinds of
  /// names are left out. Empty when the certificate has none.
  std::optional<std::vector<std::string>> subject_alt_names;
  /// The serial number in upper-case hexadecimal, two digits a byte, without
  /// leading zero bytes: "9A3F6C21D4E85B07"; "-" before it when negative.
  std::optional<std::string> serial;
  /// The first and the last second of the validity period (UTC), whole
  /// seconds as the certificate gives them; up to the year 9999.
  std::optional<std::chrono::sys_seconds> not_before;
  std::optional<std::chrono::sys_seconds> not_after;
  /// The key's algorithm and size or curve: "RSA 2048", "EC P-256",
  /// "Ed25519".
  std::optional<std::string> public_key;
  /// The name of the signature algorithm: "sha256WithRSAEncryption",
  /// "ecdsa-with-SHA256", "ED25519"; the dotted OID for one without a name.
  std::optional<std::string> signature_algorithm;
  /// SHA-256 of the whole certificate (DER), upper-case hexadecimal bytes
  /// separated by ":": "8C:32:31:…".
  std::optional<std::string> sha256_fingerprint;
  /// How many certificates the server sent, this one included.
  std::optional<std::size_t> chain_length;
};

/// Attached to the error of an exchange whose server certificate failed
/// verification (see common/error.hpp), for whoever shows the failure: the
/// certificate the server presented for itself, absent where the system
/// could not read it.
struct RejectedCertificate final : ErrorDetail {
  explicit RejectedCertificate(std::optional<CertificateInfo> certificate)
      : presented(std::move(certificate)) {}
  std::optional<CertificateInfo> presented;
};

/// Whole days from `check_time` until `certificate.not_after`, rounded down:
/// 0 on the certificate's last day, -1 during the first day after it
/// expired. Absent when `not_after` is. Cannot fail.
std::optional<std::int64_t> days_remaining(const CertificateInfo& certificate,
                                           std::chrono::system_clock::time_point check_time);

/// Whole days from `check_time` until `date`, rounded down (negative once
/// `date` has passed). Cannot fail.
std::int64_t days_until(std::chrono::sys_seconds date,
                        std::chrono::system_clock::time_point check_time);

/// `when` in RFC 3339, UTC: "2026-12-01T00:00:00Z". Cannot fail.
std::string utc_rfc3339(std::chrono::sys_seconds when);

}  // namespace tarlix
