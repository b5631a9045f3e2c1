// Why a server's certificate failed verification, in words a site owner can
// act on: which check failed and the certificate's facts behind it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "records/certificate_info.hpp"

namespace tarlix::http {

/// The kinds of certificate verification failure that get a cause of their
/// own.
enum class CertificateProblem : std::uint8_t {
  Expired,        ///< the check time is after the certificate's validity
  NotYetValid,    ///< the check time is before it
  SelfSigned,     ///< the server's certificate signs itself and is not trusted
  UnknownIssuer,  ///< no trusted authority issued the chain
  NameMismatch,   ///< the certificate does not name the host asked for
};

/// The most alternative names a name-mismatch cause lists.
inline constexpr std::size_t kShownCertificateNames = 10;

/// The cause text for `problem`. `certificate` is the one the failure is
/// about (the server's own, or the certificate of the chain that expired),
/// nullptr when it could not be read; `host` is the host asked for, as the
/// URL names it; day counts are whole days from `check_time` until the
/// certificate's date, rounded down (days_until); for an expired one, the
/// days ago are minus its days_remaining, one rule for the cause and the
/// JSON document, so that the first day after the date is "1 day ago".
/// With the facts at hand:
///   Expired        "certificate expired on 2026-12-01T00:00:00Z (12 days ago)"
///   NotYetValid    "certificate is not valid until 2030-01-01T00:00:00Z (in 3 days)"
///   SelfSigned     "self-signed certificate CN=self.test is not trusted"
///   UnknownIssuer  "issuer CN=Example CA,O=Example is not trusted"
///   NameMismatch   "certificate is for www.example.com, example.com; not for 127.0.0.2"
/// Less than a day ahead is "in less than a day"; one day is "1 day". A
/// certificate with more than kShownCertificateNames alternative names has
/// the first of them listed and their count: "certificate is for a.test, …,
/// j.test, … (the first 10 of 2000 names); not for …". A certificate
/// without alternative names is named by its subject: "certificate is for
/// CN=legacy.test (no alternative names); not for …". Without the facts:
/// "certificate has expired", "certificate is not yet valid", "self-signed
/// certificate is not trusted", "certificate issuer is not trusted",
/// "certificate is not for …". Cannot fail.
std::string certificate_problem_cause(CertificateProblem problem,
                                      const CertificateInfo* certificate, std::string_view host,
                                      std::chrono::system_clock::time_point check_time);

/// What a transport learnt about a server certificate that failed
/// verification, attached to the transport's error (common/error.hpp) so
/// that the client can word it (certificate_rejection_cause) for the host
/// it asked for.
struct CertificateRejection final : ErrorDetail {
  /// The problem, where the system named one that has a cause of its own;
  /// nullopt for the rest (a revoked certificate, a wrong key usage, …).
  std::optional<CertificateProblem> problem;
  /// The certificate the problem is about, where it could be read.
  std::optional<CertificateInfo> concerned;
  /// Its place in the chain: 0 for the server's own certificate, 1 for the
  /// one that issued it, and so on.
  std::size_t depth = 0;
  /// The server's own certificate, where it could be read.
  std::optional<CertificateInfo> presented;
};

/// The cause text for `rejection` (`host` and `check_time` as for
/// certificate_problem_cause): the problem's text for the certificate it is
/// about; for an expired or not yet valid certificate above the server's
/// own, the chain's certificate named first: "in the chain, CN=Example
/// Intermediate: certificate expired on 2026-12-01T00:00:00Z (12 days
/// ago)". nullopt when the rejection names no problem. Cannot fail.
std::optional<std::string> certificate_rejection_cause(
    const CertificateRejection& rejection, std::string_view host,
    std::chrono::system_clock::time_point check_time);

}  // namespace tarlix::http
