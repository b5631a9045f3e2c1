// The Windows reader of a server's certificate: every fixture reads as the
// openssl tool prints it (the same facts as on Linux), the certificates the
// server sent are counted from their store, and WinHTTP's failure flags
// name the problem they are about.
#include "http/certificate_cryptoapi.hpp"

#include <gtest/gtest.h>
#include <winhttp.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "certificate_fixtures.hpp"

namespace tarlix::http {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// The DER bytes of a PEM block.
std::vector<BYTE> der_of(const std::string& pem) {
  // The byte count is found first and the buffer allocated second, so the DER is not decoded into
  // a guessed size.
  DWORD size = 0;
  // With a null output buffer, CryptStringToBinaryA only stores the needed byte count in size.
  // CRYPT_STRING_BASE64HEADER has it skip the BEGIN and END marker lines of the PEM block.
  if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                            nullptr, &size, nullptr, nullptr)) {
    // On failure an empty vector comes back. context_of then passes zero bytes to
    // CertCreateCertificateContext, and its EXPECT_NE reports the error with the file name.
    return {};
  }
  std::vector<BYTE> der(size);
  // The second pass decodes into the buffer sized by the first and updates size to the bytes
  // actually written.
  if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                            der.data(), &size, nullptr, nullptr)) {
    return {};
  }
  // Trims the buffer to the count the second pass wrote.
  der.resize(size);
  return der;
}

// A Context releases its certificate context through CryptoAPI when it goes out of scope,
// including on an early ASSERT return.
struct ContextFree {
  void operator()(PCCERT_CONTEXT context) const { CertFreeCertificateContext(context); }
};
using Context = std::unique_ptr<const CERT_CONTEXT, ContextFree>;

// A Store closes its handle with flags 0 when it is destroyed.
struct StoreClose {
  void operator()(HCERTSTORE store) const { CertCloseStore(store, 0); }
};
using Store = std::unique_ptr<void, StoreClose>;

// Expects exactly one PEM block in the fixture and turns it into a certificate context. Each
// failing step is reported with the file name, and null is returned when nothing could be built.
Context context_of(const char* file) {
  const std::vector<std::string> blocks = fixtures::pem_blocks(file);
  EXPECT_EQ(blocks.size(), 1u) << file;
  // Keeps front() from running on an empty vector when the file is unreadable or holds no block.
  if (blocks.empty()) return nullptr;
  const std::vector<BYTE> der = der_of(blocks.front());
  Context context(
      CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size())));
  // GetLastError gives the CryptoAPI error code that explains why the DER was rejected.
  EXPECT_NE(context, nullptr) << file << ": error " << GetLastError();
  return context;
}

TEST(CryptoapiCertificate, ReadsEveryFixtureAsTheOpensslToolPrintsIt) {
  for (const fixtures::ExpectedFacts& expected : fixtures::expected_facts()) {
    SCOPED_TRACE(expected.file);
    const Context context = context_of(expected.file);
    ASSERT_NE(context, nullptr);
    // A null store means there is no chain to count, which the check below expects as nullopt.
    const CertificateInfo facts = read_certificate(context.get(), nullptr);
    fixtures::expect_facts(facts, expected);
    EXPECT_EQ(facts.chain_length, std::nullopt);  // no store was given
  }
}

TEST(CryptoapiCertificate, CountsTheCertificatesInTheStoreTheServerSent) {
  // WinHTTP hands over the server's certificate in a store that holds all
  // it sent: the same here, built from the chain an EC server sends.
  Store store(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr));
  ASSERT_NE(store, nullptr);
  // Takes the first certificate added, which the chain file places first: the server's own
  // certificate.
  PCCERT_CONTEXT leaf = nullptr;
  for (const std::string& block : fixtures::pem_blocks(fixtures::kSentChainFile)) {
    const std::vector<BYTE> der = der_of(block);
    PCCERT_CONTEXT added = nullptr;
    // CERT_STORE_ADD_ALWAYS adds each certificate even if it is a duplicate, and added receives a
    // context reference that the caller must free.
    ASSERT_TRUE(CertAddEncodedCertificateToStore(store.get(), X509_ASN_ENCODING, der.data(),
                                                 static_cast<DWORD>(der.size()),
                                                 CERT_STORE_ADD_ALWAYS, &added));
    // Only the first context is kept. Later ones are freed at once, because the store holds its
    // own copies and the count comes from the store.
    if (leaf == nullptr) {
      leaf = added;
    } else {
      CertFreeCertificateContext(added);
    }
  }
  // owner frees leaf at the end of the test. It is declared after store, so it is destroyed first.
  const Context owner(leaf);
  ASSERT_NE(leaf, nullptr);
  // The leaf's hCertStore is the memory store that holds both sent certificates, so chain_length
  // should count 2.
  const CertificateInfo facts = read_certificate(leaf, leaf->hCertStore);
  EXPECT_EQ(facts.subject, "CN=shop.example.test");
  EXPECT_EQ(facts.chain_length, 2u);
}

// Each WinHTTP flag is mapped to a problem, using the certificate and the check time to tell the
// cases apart.
TEST(CryptoapiCertificate, NamesTheProblemOfWinhttpFailureFlags) {
  CertificateInfo dated;
  dated.subject = "CN=www.example.test";
  dated.issuer = "CN=Example CA";
  dated.not_before = sys_days{2026y / 1 / 1};
  dated.not_after = sys_days{2026y / 12 / 1};
  CertificateInfo self_signed = dated;
  // An issuer equal to the subject is what turns an untrusted-authority flag into SelfSigned
  // below.
  self_signed.issuer = self_signed.subject;

  struct Case {
    const char* what;
    DWORD flags;
    const CertificateInfo* certificate;
    system_clock::time_point check;
    std::optional<CertificateProblem> problem;
  };
  // This date lies inside dated's validity (2026-01-01 to 2026-12-01), so a date flag at this time
  // has no explanation in the dates.
  const sys_days mid_2026{2026y / 6 / 1};
  // When there is no certificate, INVALID_CA still maps to UnknownIssuer, but DATE_INVALID maps to
  // nothing. With several flags together, the authority flag wins, even though 2027-01-01 is also
  // after the expiry. The revoked flag maps to no problem.
  const Case cases[] = {
      {"an unknown authority", WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA, &dated, mid_2026,
       CertificateProblem::UnknownIssuer},
      {"an unknown authority, nothing read", WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA, nullptr,
       mid_2026, CertificateProblem::UnknownIssuer},
      {"a certificate that names itself", WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA, &self_signed,
       mid_2026, CertificateProblem::SelfSigned},
      {"a date after the validity", WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID, &dated,
       sys_days{2026y / 12 / 2}, CertificateProblem::Expired},
      {"a date before the validity", WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID, &dated,
       sys_days{2025y / 12 / 31}, CertificateProblem::NotYetValid},
      {"an invalid date the dates do not explain", WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID,
       &dated, mid_2026, std::nullopt},
      {"an invalid date, nothing read", WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID, nullptr,
       mid_2026, std::nullopt},
      {"another name", WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID, &dated, mid_2026,
       CertificateProblem::NameMismatch},
      {"an untrusted authority comes first",
       WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA | WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID |
           WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID,
       &self_signed, sys_days{2027y / 1 / 1}, CertificateProblem::SelfSigned},
      {"a revoked certificate", WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED, &dated, mid_2026,
       std::nullopt},
  };
  for (const Case& c : cases) {
    // Comparing optionals also checks that no problem is reported where none is expected.
    EXPECT_EQ(certificate_problem_from_winhttp(c.flags, c.certificate, c.check), c.problem)
        << c.what;
  }
}

}  // namespace
}  // namespace tarlix::http
