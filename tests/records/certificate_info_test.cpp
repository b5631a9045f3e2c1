// The certificate's days remaining and its UTC time text.
#include "records/certificate_info.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace tarlix {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

TEST(DaysRemaining, CountsWholeDaysRoundedDownAndGoesNegativeOnceExpired) {
  CertificateInfo certificate;
  certificate.not_after = sys_days{2026y / 12 / 1};  // 2026-12-01T00:00:00Z

  struct Case {
    const char* what;
    system_clock::time_point check;
    std::int64_t days;
  };
  const sys_days nov30{2026y / 11 / 30};
  const sys_days dec1{2026y / 12 / 1};
  const Case cases[] = {
      {"a whole day before", nov30, 1},
      {"half a second less than a day before", nov30 + 500ms, 0},
      {"one second before", dec1 - 1s, 0},
      {"at the moment of expiry", dec1, 0},
      {"a nanosecond after", dec1 + 1ns, -1},
      {"twelve whole days after", sys_days{2026y / 12 / 13}, -12},
      {"twelve days and fourteen hours after", sys_days{2026y / 12 / 13} + 14h, -13},
      {"a year before", sys_days{2025y / 12 / 1}, 365},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(days_remaining(certificate, c.check), c.days) << c.what;
  }
}

TEST(DaysRemaining, ReachesAnExpiryInTheYear9999WithoutOverflow) {
  CertificateInfo certificate;
  certificate.not_after = sys_days{9999y / 12 / 31} + 23h + 59min + 59s;
  // 2026-12-13 to 9999-12-31, counted by Python's datetime.date.
  EXPECT_EQ(days_remaining(certificate, sys_days{2026y / 12 / 13}), 2912096);
}

TEST(DaysRemaining, IsAbsentWithoutAnExpiry) {
  EXPECT_EQ(days_remaining(CertificateInfo{}, system_clock::now()), std::nullopt);
}

TEST(UtcRfc3339, WritesTheDateAndTimeInUtcWithZ) {
  EXPECT_EQ(utc_rfc3339(sys_days{2026y / 12 / 1}), "2026-12-01T00:00:00Z");
  EXPECT_EQ(utc_rfc3339(sys_days{2024y / 2 / 29} + 12h + 34min + 56s), "2024-02-29T12:34:56Z");
  EXPECT_EQ(utc_rfc3339(sys_days{9999y / 12 / 31} + 23h + 59min + 59s), "9999-12-31T23:59:59Z");
  // Before 1970: X.509's UTCTime reaches back to 1950.
  EXPECT_EQ(utc_rfc3339(sys_days{1950y / 6 / 15} + 1h + 2min + 3s), "1950-06-15T01:02:03Z");
}

}  // namespace
}  // namespace tarlix
