// The certificate fixtures in tests/data/http/certificates (made by
// tools/make_certificate_fixtures.sh) and the facts that
// `openssl x509 -noout -text -subject -issuer -serial -dates -fingerprint
// -sha256 -nameopt RFC2253,-esc_msb` prints for them, written down by hand.
// The Linux and the Windows readers are held to the same facts.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/certificate_info.hpp"
#include "support/read_file.hpp"

namespace tarlix::http::fixtures {

/// What one fixture should read as. Dates are RFC 3339 (UTC); alternative
/// names in certificate order, IPv6 in RFC 5952 form.
struct ExpectedFacts {
  const char* file;
  const char* subject;
  const char* issuer;
  std::vector<std::string> subject_alt_names;
  const char* serial;
  const char* not_before;
  const char* not_after;
  const char* public_key;
  const char* signature_algorithm;
  const char* sha256_fingerprint;
};

inline const char* const kRootName = "CN=Tarlix Test Root CA,O=Tarlix Tests,C=NZ";
inline const char* const kIntermediateName = "CN=Tarlix Test Intermediate CA,O=Tarlix Tests,C=NZ";
inline const char* const kSelfSignedName =
    "CN=\\#self signed\\ ,1.2.3.4=#0C066F7061717565,O=Tarlix Tests+OU=Edge Cases";

// The fingerprints are split after their sixteenth byte.
inline const std::vector<ExpectedFacts>& expected_facts() {
  static const std::vector<ExpectedFacts> facts{
      {.file = "root.pem",
       .subject = kRootName,
       .issuer = kRootName,
       .subject_alt_names = {},
       .serial = "01",
       .not_before = "2020-01-01T00:00:00Z",
       .not_after = "9999-12-31T23:59:59Z",
       .public_key = "RSA 2048",
       .signature_algorithm = "sha256WithRSAEncryption",
       .sha256_fingerprint = "8C:32:31:CC:CB:61:D1:42:BC:9E:6F:88:55:63:4C:A6:"
                             "C8:26:EC:32:2A:43:FA:F5:0C:68:57:89:B0:B3:54:45"},
      {.file = "intermediate.pem",
       .subject = kIntermediateName,
       .issuer = kRootName,
       .subject_alt_names = {},
       .serial = "1000",
       .not_before = "2024-01-01T00:00:00Z",
       .not_after = "2034-01-01T00:00:00Z",
       .public_key = "EC P-384",
       .signature_algorithm = "sha256WithRSAEncryption",
       .sha256_fingerprint = "77:77:30:BE:7E:CE:82:2C:15:82:D8:D6:25:66:C4:B6:"
                             "93:E6:19:B5:60:AD:21:5C:BC:C0:35:64:46:70:5C:68"},
      {.file = "leaf-dns-ip.pem",
       .subject = "emailAddress=admin@example.test,CN=www.example.test,"
                  "OU=Zo\xC3\xAB's \\+ Team,O=Example\\, Inc.,C=NZ",
       .issuer = kRootName,
       .subject_alt_names = {"www.example.test", "example.test", "127.0.0.2", "2001:db8::5",
                             "*.cdn.example.test"},
       .serial = "9A3F6C21D4E85B07",
       .not_before = "2026-01-01T00:00:00Z",
       .not_after = "2026-12-01T00:00:00Z",
       .public_key = "RSA 2048",
       .signature_algorithm = "sha256WithRSAEncryption",
       .sha256_fingerprint = "7C:FD:2C:73:BD:6E:FF:E1:B0:9E:02:0E:28:96:FF:E2:"
                             "A2:19:9A:D5:D7:85:8E:1B:64:7D:DA:BD:03:F1:BD:D9"},
      {.file = "leaf-ec.pem",
       .subject = "CN=shop.example.test",
       .issuer = kIntermediateName,
       .subject_alt_names = {"shop.example.test"},
       .serial = "0102",
       .not_before = "2025-06-01T12:00:00Z",
       .not_after = "2026-06-01T12:00:00Z",
       .public_key = "EC P-256",
       .signature_algorithm = "ecdsa-with-SHA256",
       .sha256_fingerprint = "E5:65:8B:EF:5F:35:2C:40:92:E2:00:4A:B9:71:D8:2B:"
                             "36:CD:77:00:AC:32:D1:A2:B9:4C:C1:AF:E4:DA:45:F5"},
      {.file = "self-signed-ed25519.pem",
       .subject = kSelfSignedName,
       .issuer = kSelfSignedName,
       .subject_alt_names = {},
       .serial = "7F",
       .not_before = "2030-01-01T00:00:00Z",
       .not_after = "2031-01-01T00:00:00Z",
       .public_key = "Ed25519",
       .signature_algorithm = "ED25519",
       .sha256_fingerprint = "8A:FD:DE:1A:48:B9:04:1A:F1:EB:13:B2:5B:70:58:6C:"
                             "9C:30:7C:4F:63:B3:2D:36:22:3E:73:6C:36:8E:69:DD"},
  };
  return facts;
}

/// The chain an EC server sends: leaf-ec.pem, then intermediate.pem.
inline constexpr const char* kSentChainFile = "chain-ec.pem";

/// The path of a fixture.
inline std::string fixture_path(std::string_view file) {
  return std::string(TARLIX_TEST_DATA_DIR) + "/http/certificates/" + std::string(file);
}

/// Each "-----BEGIN CERTIFICATE-----" … "-----END CERTIFICATE-----" block of
/// the fixture `file`, in file order, markers included; empty when the file
/// cannot be read.
inline std::vector<std::string> pem_blocks(std::string_view file) {
  const std::string text = testing_support::read_file(fixture_path(file));
  constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
  std::vector<std::string> blocks;
  std::size_t start = text.find("-----BEGIN CERTIFICATE-----");
  while (start != std::string::npos) {
    const std::size_t end = text.find(kEnd, start);
    if (end == std::string::npos) break;
    blocks.push_back(text.substr(start, end + kEnd.size() - start));
    start = text.find("-----BEGIN CERTIFICATE-----", end);
  }
  return blocks;
}

inline std::optional<std::string> time_text(const std::optional<std::chrono::sys_seconds>& when) {
  if (!when) return std::nullopt;
  return utc_rfc3339(*when);
}

/// Checks every member of `facts` against `expected`; the chain length,
/// which no fixture tells, is not checked.
inline void expect_facts(const CertificateInfo& facts, const ExpectedFacts& expected) {
  EXPECT_EQ(facts.subject, expected.subject);
  EXPECT_EQ(facts.issuer, expected.issuer);
  EXPECT_EQ(facts.subject_alt_names, expected.subject_alt_names);
  EXPECT_EQ(facts.serial, expected.serial);
  EXPECT_EQ(time_text(facts.not_before), expected.not_before);
  EXPECT_EQ(time_text(facts.not_after), expected.not_after);
  EXPECT_EQ(facts.public_key, expected.public_key);
  EXPECT_EQ(facts.signature_algorithm, expected.signature_algorithm);
  EXPECT_EQ(facts.sha256_fingerprint, expected.sha256_fingerprint);
}

}  // namespace tarlix::http::fixtures
