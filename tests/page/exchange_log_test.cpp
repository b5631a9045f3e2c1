// The debug lines that show a server's certificate: each fact, "-" for what
// the system could not tell, the remaining days counted from the check time
// in words, control characters escaped; and the certificate shown once per
// TLS session, not again for an exchange that reused the connection.
#include "page/exchange_log.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include "support/parsed_url.hpp"

namespace tarlix::page {
namespace {

using namespace std::chrono;

CertificateInfo full_certificate() {
  CertificateInfo certificate;
  certificate.subject = "CN=www.example.test";
  certificate.issuer = "CN=Example CA";
  certificate.subject_alt_names = std::vector<std::string>{"www.example.test", "127.0.0.1"};
  certificate.serial = "0A1B";
  certificate.not_before = sys_days{2026y / 1 / 1};
  certificate.not_after = sys_days{2026y / 12 / 1};
  certificate.public_key = "EC P-256";
  certificate.signature_algorithm = "ecdsa-with-SHA256";
  certificate.sha256_fingerprint = "8C:32";
  certificate.chain_length = 2;
  return certificate;
}

TEST(CertificateLines, ShowEveryFactOfTheCertificate) {
  EXPECT_EQ(certificate_lines(full_certificate(), sys_days{2026y / 11 / 19} + 13h),
            (std::vector<std::string>{
                "   certificate: CN=www.example.test, issued by CN=Example CA",
                "   certificate names: www.example.test, 127.0.0.1",
                "   certificate valid: 2026-01-01T00:00:00Z to 2026-12-01T00:00:00Z, "
                "11 days remaining",
                "   certificate key: EC P-256, signature ecdsa-with-SHA256, serial 0A1B, "
                "2 certificates sent",
                "   certificate SHA-256: 8C:32",
            }));
}

TEST(CertificateLines, CountTheRemainingDaysFromTheCheckTimeInWords) {
  struct Case {
    const char* what;
    system_clock::time_point check;
    const char* valid_line;
  };
  const Case cases[] = {
      {"the day before the last", sys_days{2026y / 11 / 30},
       "   certificate valid: 2026-01-01T00:00:00Z to 2026-12-01T00:00:00Z, 1 day remaining"},
      {"the last day", sys_days{2026y / 11 / 30} + 1s,
       "   certificate valid: 2026-01-01T00:00:00Z to 2026-12-01T00:00:00Z, 0 days remaining"},
      {"the day after", sys_days{2026y / 12 / 1} + 1s,
       "   certificate valid: 2026-01-01T00:00:00Z to 2026-12-01T00:00:00Z, -1 day remaining"},
      {"three days after", sys_days{2026y / 12 / 4},
       "   certificate valid: 2026-01-01T00:00:00Z to 2026-12-01T00:00:00Z, -3 days remaining"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(certificate_lines(full_certificate(), c.check).at(2), c.valid_line);
  }
}

TEST(CertificateLines, ShowADashForWhatTheSystemCouldNotTell) {
  CertificateInfo unknown;
  unknown.subject_alt_names = std::vector<std::string>{};  // read, and there were none
  unknown.chain_length = 1;
  EXPECT_EQ(certificate_lines(unknown, sys_days{2026y / 1 / 1}),
            (std::vector<std::string>{
                "   certificate: -, issued by -",
                "   certificate names: (none)",
                "   certificate valid: - to -, -",
                "   certificate key: -, signature -, serial -, 1 certificate sent",
                "   certificate SHA-256: -",
            }));
}

TEST(CertificateLines, EscapeControlCharactersInTheCertificatesTexts) {
  CertificateInfo certificate = full_certificate();
  certificate.subject = "CN=evil\n2026-01-01 INFO forged";
  EXPECT_EQ(certificate_lines(certificate, sys_days{2026y / 11 / 19}).at(0),
            "   certificate: CN=evil\\n2026-01-01 INFO forged, issued by CN=Example CA");
}

TEST(LogExchange, ShowsTheCertificateOncePerTlsSession) {
  struct Case {
    const char* what;
    bool tls;
    bool reused;
    bool certificate_shown;
  };
  const Case cases[] = {
      {"a new TLS connection", true, false, true},
      {"a TLS connection an earlier exchange opened", true, true, false},
      {"plain http", false, false, false},
  };
  const url::Url url = testing_support::parsed_url("https://a.test/");
  const WallClock clock = [] { return system_clock::time_point(sys_days{2026y / 11 / 19}); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExchangeInfo exchange;
    if (c.tls)
      exchange.connection.tls = TlsSession{"TLSv1.3", "TLS_AES_128_GCM_SHA256", full_certificate()};
    exchange.connection.reused = c.reused;
    const std::vector<std::string> shown =
        testing_support::messages_of(testing_support::capture_log(
            "tarlix::http=debug", [&] { log_exchange("GET", url, 200, {}, exchange, clock); }));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "   TLS: TLSv1.3, TLS_AES_128_GCM_SHA256") !=
                  shown.end(),
              c.tls);
    const std::vector<std::string> certificate = certificate_lines(full_certificate(), clock());
    EXPECT_EQ(std::search(shown.begin(), shown.end(), certificate.begin(), certificate.end()) !=
                  shown.end(),
              c.certificate_shown);
    EXPECT_EQ(
        std::none_of(shown.begin(), shown.end(),
                     [](const std::string& line) { return line.starts_with("   certificate"); }),
        !c.certificate_shown);
  }
}

}  // namespace
}  // namespace tarlix::page
