// The failure document's certificate: with a password that occurs in its
// dates, serial and fingerprint, the values the run wrote stay as they are
// (and within the schema's patterns), while the texts from outside, the
// subject and the causes, have it masked.
#include "report/json_report.hpp"

#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "logging/secrets.hpp"
#include "records/certificate_info.hpp"

namespace tarlix::report {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

TEST(JsonFailure, APasswordInTheCertificatesOwnValuesLeavesThemAsTheyAre) {
  log::add_secrets({"2026", "0A1B"});
  CertificateInfo certificate;
  certificate.subject = "CN=2026.0a1b.test";
  certificate.issuer = "CN=Example CA 2026";
  certificate.not_before = sys_days{2026y / 1 / 1};
  certificate.not_after = sys_days{2026y / 12 / 1};
  certificate.serial = "0A1B2026";
  certificate.sha256_fingerprint =
      "0A:1B:20:26:0A:1B:20:26:0A:1B:20:26:0A:1B:20:26:0A:1B:20:26:0A:1B:20:26:0A:1B:20:26:0A:1B:20:26";
  const Error error =
      Error("连接建立失败", Error("certificate expired on 2026-12-01T00:00:00Z (13 days ago)"))
          .with_detail(std::make_shared<RejectedCertificate>(certificate));
  const WallClock clock = [] { return system_clock::time_point{sys_days{2026y / 12 / 13} + 10h}; };

  const auto document =
      nlohmann::json::parse(json_failure("https://u:2026@h.test/", "connect", error, clock));
  const auto& shown = document["error"]["certificate"];
  EXPECT_EQ(shown["not_before"], "2026-01-01T00:00:00Z");
  EXPECT_EQ(shown["not_after"], "2026-12-01T00:00:00Z");
  EXPECT_EQ(shown["days_remaining"], -13);
  EXPECT_EQ(shown["serial"], "0A1B2026");
  EXPECT_EQ(shown["sha256_fingerprint"], *certificate.sha256_fingerprint);
  EXPECT_EQ(document["error"]["stage"], "connect");
  // From outside: the names, the causes and the URL.
  EXPECT_EQ(shown["subject"], "CN=***.0a1b.test");
  EXPECT_EQ(shown["issuer"], "CN=Example CA ***");
  EXPECT_EQ(document["error"]["causes"][0], "certificate expired on ***-12-01T00:00:00Z (13 days ago)");
  EXPECT_EQ(document["url"], "https://u:***@h.test/");
}

}  // namespace
}  // namespace tarlix::report
