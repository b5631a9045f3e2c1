// The causes of a certificate failure: which check failed, with the dates,
// names and day counts of the certificate behind it.
#include "http/certificate_failure.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace tarlix::http {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Valid from 2026-01-01 to 2026-12-01 at midnight UTC, with two alternative names. Every test in
// this file starts from this certificate.
CertificateInfo example_certificate() {
  CertificateInfo certificate;
  certificate.subject = "CN=www.example.com";
  certificate.issuer = "CN=Example CA,O=Example";
  certificate.subject_alt_names = std::vector<std::string>{"www.example.com", "example.com"};
  certificate.not_before = sys_days{2026y / 1 / 1};
  certificate.not_after = sys_days{2026y / 12 / 1};
  return certificate;
}

TEST(CertificateProblemCause, SaysWhichCheckFailedWithTheCertificatesFacts) {
  const CertificateInfo full = example_certificate();
  CertificateInfo without_alt_names = full;
  // A present but empty list makes the mismatch cause fall back to the subject and say "(no
  // alternative names)".
  without_alt_names.subject_alt_names = std::vector<std::string>{};
  CertificateInfo far_future = full;
  // From 2026-12-13 to 9999-12-31 is 2912096 days, the count the case below expects.
  far_future.not_before = sys_days{9999y / 12 / 31};
  // A blank certificate has no dates or names, so its causes use the generic wording, just as a
  // null certificate does.
  const CertificateInfo blank;

  struct Case {
    CertificateProblem problem;
    const CertificateInfo* certificate;
    const char* host;
    system_clock::time_point check;
    const char* expected;
  };
  // The check day falls exactly 12 days after the expiry on 2026-12-01.
  const sys_days dec13{2026y / 12 / 13};
  // Partial days after expiry count as a whole day. Dec 13 at midnight is 12 days ago, but 10
  // hours later it is 13. Five hours after expiry counts as 1 day. Before the validity starts,
  // 2025-12-29 gives "in 3 days", while 12 hours before the start gives "in less than a day".
  const Case cases[] = {
      {CertificateProblem::Expired, &full, "www.example.com", dec13,
       "certificate expired on 2026-12-01T00:00:00Z (12 days ago)"},
      {CertificateProblem::Expired, &full, "www.example.com", dec13 + 10h,
       "certificate expired on 2026-12-01T00:00:00Z (13 days ago)"},
      {CertificateProblem::Expired, &full, "www.example.com", sys_days{2026y / 12 / 2},
       "certificate expired on 2026-12-01T00:00:00Z (1 day ago)"},
      {CertificateProblem::Expired, &full, "www.example.com", sys_days{2026y / 12 / 1} + 5h,
       "certificate expired on 2026-12-01T00:00:00Z (1 day ago)"},
      // The verifier's clock was ahead of the check time: no count.
      {CertificateProblem::Expired, &full, "www.example.com", sys_days{2026y / 11 / 30},
       "certificate expired on 2026-12-01T00:00:00Z"},
      {CertificateProblem::Expired, &blank, "www.example.com", dec13, "certificate has expired"},
      {CertificateProblem::Expired, nullptr, "www.example.com", dec13, "certificate has expired"},
      {CertificateProblem::NotYetValid, &full, "www.example.com", sys_days{2025y / 12 / 29},
       "certificate is not valid until 2026-01-01T00:00:00Z (in 3 days)"},
      {CertificateProblem::NotYetValid, &full, "www.example.com", sys_days{2025y / 12 / 31} + 12h,
       "certificate is not valid until 2026-01-01T00:00:00Z (in less than a day)"},
      {CertificateProblem::NotYetValid, &far_future, "www.example.com", dec13,
       "certificate is not valid until 9999-12-31T00:00:00Z (in 2912096 days)"},
      {CertificateProblem::NotYetValid, nullptr, "www.example.com", dec13,
       "certificate is not yet valid"},
      {CertificateProblem::SelfSigned, &full, "www.example.com", dec13,
       "self-signed certificate CN=www.example.com is not trusted"},
      {CertificateProblem::SelfSigned, nullptr, "www.example.com", dec13,
       "self-signed certificate is not trusted"},
      {CertificateProblem::UnknownIssuer, &full, "www.example.com", dec13,
       "issuer CN=Example CA,O=Example is not trusted"},
      {CertificateProblem::UnknownIssuer, &blank, "www.example.com", dec13,
       "certificate issuer is not trusted"},
      {CertificateProblem::NameMismatch, &full, "127.0.0.2", dec13,
       "certificate is for www.example.com, example.com; not for 127.0.0.2"},
      {CertificateProblem::NameMismatch, &without_alt_names, "other.test", dec13,
       "certificate is for CN=www.example.com (no alternative names); not for other.test"},
      {CertificateProblem::NameMismatch, nullptr, "other.test", dec13,
       "certificate is not for other.test"},
  };
  for (const Case& c : cases) {
    // The host matters only to NameMismatch, and the check time only to the two date problems.
    EXPECT_EQ(certificate_problem_cause(c.problem, c.certificate, c.host, c.check), c.expected);
  }
}

// The cause and the JSON document's days_remaining describe one certificate
// at one check time: the days ago are minus the days remaining.
TEST(CertificateProblemCause, CountsTheDaysOfAnExpiredCertificateAsDaysRemainingDoes) {
  const CertificateInfo certificate = example_certificate();
  const sys_days expiry{2026y / 12 / 1};
  // These offsets run from one second after expiry to 1 ms before 379 days. Both sides of a whole
  // day (24h and 24h + 1s) are covered, so any disagreement in rounding with days_remaining would
  // show up.
  const system_clock::duration after[] = {1s,       5h,  23h + 59min + 59s, 24h,
                                          24h + 1s, 36h, 378 * 24h + 12h,   379 * 24h - 1ms};
  for (const auto& elapsed : after) {
    const system_clock::time_point check = expiry + elapsed;
    // The dereference relies on days_remaining giving a value for a certificate whose not_after is
    // set.
    const std::int64_t remaining = *days_remaining(certificate, check);
    // A negative count is required before the sign is flipped below. ASSERT stops the loop instead
    // of building the text from a wrong count.
    ASSERT_LT(remaining, 0);
    // The cause writes -1 as the singular "1 day", and any other count as its negation followed by
    // "days".
    const std::string count = remaining == -1 ? "1 day" : std::to_string(-remaining) + " days";
    EXPECT_EQ(certificate_problem_cause(CertificateProblem::Expired, &certificate, "h", check),
              "certificate expired on 2026-12-01T00:00:00Z (" + count + " ago)")
        << duration_cast<seconds>(elapsed).count() << " s after";
  }
}

TEST(CertificateProblemCause, ListsTheFirstTenOfManyAlternativeNamesAndTheirCount) {
  CertificateInfo certificate = example_certificate();
  std::vector<std::string> names;
  // With 2000 names, the cause lists only the first ten, then an ellipsis and the total.
  for (int i = 0; i < 2000; ++i) names.push_back("host" + std::to_string(i) + ".test");
  certificate.subject_alt_names = names;
  const std::string cause =
      certificate_problem_cause(CertificateProblem::NameMismatch, &certificate, "other.test", {});
  EXPECT_EQ(cause,
            "certificate is for host0.test, host1.test, host2.test, host3.test, host4.test, "
            "host5.test, host6.test, host7.test, host8.test, host9.test, … (the first 10 of "
            "2000 names); not for other.test");

  // With exactly ten names, all are listed with no ellipsis or count, so the cut applies only
  // above ten.
  names.resize(10);  // ten are all listed
  certificate.subject_alt_names = names;
  EXPECT_EQ(certificate_problem_cause(CertificateProblem::NameMismatch, &certificate, "x.test", {}),
            "certificate is for host0.test, host1.test, host2.test, host3.test, host4.test, "
            "host5.test, host6.test, host7.test, host8.test, host9.test; not for x.test");
}

TEST(CertificateRejectionCause, NamesTheChainsCertificateWhoseDatesFailed) {
  CertificateInfo intermediate = example_certificate();
  intermediate.subject = "CN=Example Intermediate";
  const sys_days dec13{2026y / 12 / 13};

  struct Case {
    const char* what;
    std::optional<CertificateProblem> problem;
    std::size_t depth;
    std::optional<std::string> expected;
  };
  // At depth 1 the cause is prefixed with "in the chain" and the concerned certificate's subject.
  // Depth 0 gets no prefix. An untrusted root at depth 2 names only the issuer, and a rejection
  // without a problem gives no cause at all.
  const Case cases[] = {
      {"an expired intermediate", CertificateProblem::Expired, 1,
       "in the chain, CN=Example Intermediate: certificate expired on 2026-12-01T00:00:00Z "
       "(13 days ago)"},
      {"the server's own expired certificate", CertificateProblem::Expired, 0,
       "certificate expired on 2026-12-01T00:00:00Z (13 days ago)"},
      {"a root that is not trusted names its issuer alone", CertificateProblem::UnknownIssuer, 2,
       "issuer CN=Example CA,O=Example is not trusted"},
      {"a failure without a cause of its own", std::nullopt, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CertificateRejection rejection;
    rejection.problem = c.problem;
    // Every case is about the intermediate, so the depth and the problem alone decide the wording.
    rejection.concerned = intermediate;
    rejection.depth = c.depth;
    // Ten hours after Dec 13 makes the expiry count 13 days, not 12.
    EXPECT_EQ(certificate_rejection_cause(rejection, "www.example.com", dec13 + 10h), c.expected);
  }
}

}  // namespace
}  // namespace tarlix::http
