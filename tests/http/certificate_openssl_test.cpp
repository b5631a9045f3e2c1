// The Linux reader of a server's certificate: every fixture reads as the
// openssl tool prints it, the chain the server sent is counted, a
// certificate without the facts leaves them absent, and OpenSSL's own
// verification results name the problem they are about.
#include "http/certificate_openssl.hpp"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "certificate_fixtures.hpp"

namespace tarlix::http {
namespace {

using namespace std::chrono_literals;

// Lets an X509Pointer free its certificate when destroyed, including on early ASSERT returns.
struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using X509Pointer = std::unique_ptr<X509, X509Free>;

// sk_X509_pop_free frees every certificate in the stack and then the stack itself, so the stack
// owns whatever is pushed onto it.
struct StackFree {
  void operator()(STACK_OF(X509) * stack) const { sk_X509_pop_free(stack, X509_free); }
};
using X509Stack = std::unique_ptr<STACK_OF(X509), StackFree>;

// Every certificate of a fixture, in file order.
std::vector<X509Pointer> load(const char* file) {
  std::vector<X509Pointer> out;
  for (const std::string& block : fixtures::pem_blocks(file)) {
    // A memory BIO reads the block in place and is freed at the end of each iteration.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(block.data(), static_cast<int>(block.size())), BIO_free);
    // A block that fails to parse still adds a null entry, reported on the next line, so the count
    // matches the number of blocks.
    out.emplace_back(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    EXPECT_NE(out.back(), nullptr) << file;
  }
  // An empty result means the file was unreadable or held no certificate block.
  EXPECT_FALSE(out.empty()) << file;
  return out;
}

// Joins the certificates of all the files, in order, into one stack. An empty file list gives an
// empty stack, not a null one.
X509Stack stack_of(const std::vector<const char*>& files) {
  X509Stack stack(sk_X509_new_null());
  for (const char* file : files) {
    // release hands each certificate from the temporary vector to the stack, whose deleter frees
    // it later.
    for (X509Pointer& certificate : load(file)) sk_X509_push(stack.get(), certificate.release());
  }
  return stack;
}

TEST(OpensslCertificate, ReadsEveryFixtureAsTheOpensslToolPrintsIt) {
  for (const fixtures::ExpectedFacts& expected : fixtures::expected_facts()) {
    SCOPED_TRACE(expected.file);
    const std::vector<X509Pointer> loaded = load(expected.file);
    // Each fixture in the table holds exactly one certificate.
    ASSERT_EQ(loaded.size(), 1u);
    const CertificateInfo facts = read_certificate(*loaded.front(), nullptr);
    fixtures::expect_facts(facts, expected);
    EXPECT_EQ(facts.chain_length, std::nullopt);  // no chain was given
  }
}

TEST(OpensslCertificate, CountsTheCertificatesTheServerSent) {
  const X509Stack sent = stack_of({fixtures::kSentChainFile});
  // The chain file holds the leaf and then the intermediate.
  ASSERT_EQ(sk_X509_num(sent.get()), 2);
  // Element 0 is the leaf, and the whole stack is passed as the chain the server sent, so both
  // certificates are counted.
  const CertificateInfo facts = read_certificate(*sk_X509_value(sent.get(), 0), sent.get());
  EXPECT_EQ(facts.subject, "CN=shop.example.test");
  EXPECT_EQ(facts.chain_length, 2u);
}

TEST(OpensslCertificate, ACertificateWithoutFactsLeavesThemAbsent) {
  // A certificate structure with nothing filled in: no dates, no key, no
  // signature algorithm, and it cannot be encoded for a fingerprint.
  X509Pointer empty(X509_new());
  ASSERT_NE(empty, nullptr);
  const CertificateInfo facts = read_certificate(*empty, nullptr);
  EXPECT_EQ(facts.not_before, std::nullopt);
  EXPECT_EQ(facts.not_after, std::nullopt);
  EXPECT_EQ(facts.public_key, std::nullopt);
  EXPECT_EQ(facts.sha256_fingerprint, std::nullopt);
  // The list is empty rather than absent, which is what a missing extension yields.
  EXPECT_EQ(facts.subject_alt_names, std::vector<std::string>{});  // it has no such extension
}

// Converts a day to seconds since the epoch, the form X509_VERIFY_PARAM_set_time takes. For
// example, 1970-01-02 gives 86400.
std::time_t at(std::chrono::sys_days day) {
  return static_cast<std::time_t>(day.time_since_epoch() / 1s);
}

TEST(OpensslCertificate, NamesTheProblemThatOpensslVerificationFinds) {
  struct Case {
    const char* what;
    const char* leaf;
    std::vector<const char*> sent_with_it;  // untrusted certificates beside the leaf
    std::vector<const char*> trusted;
    std::chrono::sys_days when;
    const char* host;  // a name, or an address when it begins with a digit
    std::optional<CertificateProblem> problem;
  };
  using std::chrono::sys_days;
  using namespace std::chrono;
  // The self-signed certificate fails with an empty trust store. A leaf without its intermediate,
  // and a chain whose root is sent but not trusted, both give UnknownIssuer.
  const Case cases[] = {
      {"a valid certificate",
       "leaf-dns-ip.pem",
       {},
       {"root.pem"},
       sys_days{2026y / 6 / 1},
       "www.example.test",
       std::nullopt},
      {"a valid chain through the intermediate",
       "leaf-ec.pem",
       {"intermediate.pem"},
       {"root.pem"},
       sys_days{2026y / 1 / 1},
       "shop.example.test",
       std::nullopt},
      {"after its validity",
       "leaf-dns-ip.pem",
       {},
       {"root.pem"},
       sys_days{2027y / 1 / 1},
       "www.example.test",
       CertificateProblem::Expired},
      {"before its validity",
       "leaf-dns-ip.pem",
       {},
       {"root.pem"},
       sys_days{2025y / 6 / 1},
       "www.example.test",
       CertificateProblem::NotYetValid},
      {"another host name",
       "leaf-dns-ip.pem",
       {},
       {"root.pem"},
       sys_days{2026y / 6 / 1},
       "other.example.test",
       CertificateProblem::NameMismatch},
      {"another IP address",
       "leaf-dns-ip.pem",
       {},
       {"root.pem"},
       sys_days{2026y / 6 / 1},
       "127.0.0.3",
       CertificateProblem::NameMismatch},
      {"a self-signed server certificate",
       "self-signed-ed25519.pem",
       {},
       {},
       sys_days{2030y / 6 / 1},
       "localhost",
       CertificateProblem::SelfSigned},
      {"the intermediate not sent",
       "leaf-ec.pem",
       {},
       {"root.pem"},
       sys_days{2026y / 1 / 1},
       "shop.example.test",
       CertificateProblem::UnknownIssuer},
      {"a root sent but not trusted",
       "leaf-ec.pem",
       {"intermediate.pem", "root.pem"},
       {},
       sys_days{2026y / 1 / 1},
       "shop.example.test",
       CertificateProblem::UnknownIssuer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh store for each case keeps trust from one case out of the next.
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(),
                                                                  X509_STORE_free);
    for (const char* file : c.trusted) {
      for (X509Pointer& certificate : load(file)) {
        // The store takes its own reference, so the loaded copy can be freed when the loop ends.
        ASSERT_EQ(X509_STORE_add_cert(store.get(), certificate.get()), 1);
      }
    }
    const std::vector<X509Pointer> leaf = load(c.leaf);
    const X509Stack untrusted = stack_of(c.sent_with_it);
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(),
                                                                            X509_STORE_CTX_free);
    // The store, the leaf and the untrusted stack must stay alive until verification ends; as
    // locals of this iteration, they do.
    ASSERT_EQ(X509_STORE_CTX_init(context.get(), store.get(), leaf.front().get(), untrusted.get()),
              1);
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
    // A fixed check time means the fixtures' dates, not the clock, decide validity.
    X509_VERIFY_PARAM_set_time(param, at(c.when));
    if (c.host[0] >= '0' && c.host[0] <= '9') {
      ASSERT_EQ(X509_VERIFY_PARAM_set1_ip_asc(param, c.host), 1);
    } else {
      // A length of 0 makes OpenSSL take the name up to its terminating zero.
      ASSERT_EQ(X509_VERIFY_PARAM_set1_host(param, c.host, 0), 1);
    }
    // The return value is ignored. The context's error code holds the reason, and it is X509_V_OK
    // when verification passes, which should map to no problem.
    X509_verify_cert(context.get());
    const int result = X509_STORE_CTX_get_error(context.get());
    // The error string is printed on a mismatch to show which verification result came back.
    EXPECT_EQ(certificate_problem_from_openssl(result), c.problem)
        << X509_verify_cert_error_string(result);
  }
}

}  // namespace
}  // namespace tarlix::http
