/*
 * Turns a CertificateProblem and the facts of the certificate it concerns into a sentence.
 * certificate_rejection_cause unwraps a CertificateRejection and calls certificate_problem_cause,
 * which picks one helper per problem. Each helper falls back to a plain sentence when the
 * certificate or the fact it needs is missing. The date helpers count days with days_until.
 */
#include "http/certificate_failure.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cstddef>
#include <vector>

namespace tarlix::http {
namespace {

std::string day_count(std::int64_t days) {
  // Zero whole days means the date is less than a day away, which the header's examples word as
  // "in less than a day" or "less than a day ago".
  if (days == 0) return "less than a day";
  if (days == 1) return "1 day";
  return fmt::format("{} days", days);
}

std::string expired(const CertificateInfo* certificate,
                    std::chrono::system_clock::time_point check_time) {
  if (certificate == nullptr || !certificate->not_after) return "certificate has expired";
  const std::string date = utc_rfc3339(*certificate->not_after);
  // A verifier whose clock differs from the check time's gets no count.
  // (Compared in whole seconds: a date in the year 9999 does not fit the
  // system clock's nanoseconds.)
  if (std::chrono::ceil<std::chrono::seconds>(check_time) <= *certificate->not_after) {
    return fmt::format("certificate expired on {}", date);
  }
  // Counted as days_remaining counts them, so that a document that shows
  // both shows one number: -13 days remaining is "13 days ago".
  const std::int64_t remaining = days_until(*certificate->not_after, check_time);
  return fmt::format("certificate expired on {} ({} ago)", date, day_count(-remaining));
}

std::string not_yet_valid(const CertificateInfo* certificate,
                          std::chrono::system_clock::time_point check_time) {
  if (certificate == nullptr || !certificate->not_before) return "certificate is not yet valid";
  const std::string date = utc_rfc3339(*certificate->not_before);
  // If the validity has already begun at the check time, only the date is shown, with no count.
  if (std::chrono::floor<std::chrono::seconds>(check_time) >= *certificate->not_before) {
    return fmt::format("certificate is not valid until {}", date);
  }
  return fmt::format("certificate is not valid until {} (in {})", date,
                     day_count(days_until(*certificate->not_before, check_time)));
}

std::string name_mismatch(const CertificateInfo* certificate, std::string_view host) {
  if (certificate != nullptr && certificate->subject_alt_names &&
      !certificate->subject_alt_names->empty()) {
    const std::vector<std::string>& names = *certificate->subject_alt_names;
    // Up to kShownCertificateNames names are listed in full. Beyond that, only the first ten are
    // shown, followed by the first-of-total count.
    if (names.size() <= kShownCertificateNames) {
      return fmt::format("certificate is for {}; not for {}", fmt::join(names, ", "), host);
    }
    const auto shown = names.begin() + static_cast<std::ptrdiff_t>(kShownCertificateNames);
    return fmt::format("certificate is for {}, … (the first {} of {} names); not for {}",
                       fmt::join(names.begin(), shown, ", "), kShownCertificateNames, names.size(),
                       host);
  }
  // A certificate without alternative names, or one whose extension could not be decoded, is named
  // by its subject instead.
  if (certificate != nullptr && certificate->subject) {
    return fmt::format("certificate is for {} (no alternative names); not for {}",
                       *certificate->subject, host);
  }
  return fmt::format("certificate is not for {}", host);
}

}  // namespace

std::string certificate_problem_cause(CertificateProblem problem,
                                      const CertificateInfo* certificate, std::string_view host,
                                      std::chrono::system_clock::time_point check_time) {
  switch (problem) {
    case CertificateProblem::Expired:
      return expired(certificate, check_time);
    case CertificateProblem::NotYetValid:
      return not_yet_valid(certificate, check_time);
    case CertificateProblem::SelfSigned:
      if (certificate != nullptr && certificate->subject) {
        return fmt::format("self-signed certificate {} is not trusted", *certificate->subject);
      }
      return "self-signed certificate is not trusted";
    case CertificateProblem::UnknownIssuer:
      if (certificate != nullptr && certificate->issuer) {
        return fmt::format("issuer {} is not trusted", *certificate->issuer);
      }
      return "certificate issuer is not trusted";
    case CertificateProblem::NameMismatch:
      return name_mismatch(certificate, host);
  }
  // This is reached only for a value outside the enumerators, since every listed case returns.
  return "certificate is not trusted";
}

std::optional<std::string> certificate_rejection_cause(
    const CertificateRejection& rejection, std::string_view host,
    std::chrono::system_clock::time_point check_time) {
  if (!rejection.problem) return std::nullopt;
  // The optional facts are turned into a pointer so that the shared helpers can treat missing
  // facts as nullptr.
  const CertificateInfo* concerned = rejection.concerned ? &*rejection.concerned : nullptr;
  std::string cause = certificate_problem_cause(*rejection.problem, concerned, host, check_time);
  // The dates of a certificate above the server's own would read as the
  // server's: the chain's certificate is named. (The other problems name
  // their certificate or its issuer already.)
  const bool about_dates = *rejection.problem == CertificateProblem::Expired ||
                           *rejection.problem == CertificateProblem::NotYetValid;
  // The prefix is added only above the server's own certificate, and only when that certificate's
  // subject is known. For depth 0, the text stays as the helper produced it.
  if (about_dates && rejection.depth > 0 && concerned != nullptr && concerned->subject) {
    cause = fmt::format("in the chain, {}: {}", *concerned->subject, cause);
  }
  return cause;
}

}  // namespace tarlix::http
