// A server's certificate as OpenSSL holds it, turned into its facts with
// OpenSSL's own functions. Linux build only (the transport there is libcurl
// on OpenSSL).
#pragma once

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <optional>

#include "http/certificate_failure.hpp"
#include "records/certificate_info.hpp"

namespace tarlix::http {

/// The facts of `certificate`. `sent` is the chain the server sent, its own
/// certificate included (SSL_get_peer_cert_chain on a client), or nullptr
/// when it is not known; its length is `chain_length`. A member is absent
/// when OpenSSL cannot read it (a malformed extension, a key type it does
/// not know). Cannot fail; takes no ownership.
CertificateInfo read_certificate(const X509& certificate, const STACK_OF(X509) * sent);

/// The problem that an OpenSSL verification result (X509_V_ERR_…) names:
/// an expired or not yet valid certificate, a self-signed server
/// certificate, a chain that does not reach a trusted authority (a missing
/// issuer, or an untrusted self-signed root in the chain), a host name or
/// IP address that does not match. nullopt for X509_V_OK and every other
/// result.
std::optional<CertificateProblem> certificate_problem_from_openssl(long verify_result);

/// What OpenSSL's verification of a server's chain saw, kept past the
/// handshake, so that a refused chain can be told about after the TLS
/// library has freed its connection. Not thread-safe: one handshake at a
/// time, on the thread that owns the capture.
class ChainCapture {
 public:
  ChainCapture() = default;
  ChainCapture(const ChainCapture&) = delete;
  ChainCapture& operator=(const ChainCapture&) = delete;
  ~ChainCapture();

  /// Has the verification of every handshake made with `context` report
  /// to this capture, which must outlive those handshakes. Its callback
  /// returns OpenSSL's own verdict unchanged, and the verification mode is
  /// kept: nothing is relaxed. Returns false (and changes nothing) when
  /// OpenSSL has no room for the capture's pointer.
  bool watch(SSL_CTX* context);

  /// Forgets what the verifications so far saw.
  void clear();

  /// The rejection of the last chain verified, for a client that refused
  /// it: the first failure OpenSSL found (its problem, the certificate and
  /// depth it concerns); or, when OpenSSL accepted the chain, a name
  /// mismatch (libcurl checks the host name itself, after the handshake).
  /// `presented` is the server's own certificate with the number of
  /// certificates it sent. nullopt when no chain was verified since
  /// `clear`.
  std::optional<CertificateRejection> rejection() const;

 private:
  static int on_verify(int preverified, X509_STORE_CTX* store);
  void note(int preverified, X509_STORE_CTX* store);

  X509* leaf_ = nullptr;             // the server's own certificate
  STACK_OF(X509) * sent_ = nullptr;  // every certificate the server sent
  X509* failed_ = nullptr;           // the certificate of the first failure
  int error_ = X509_V_OK;            // the first failure's verification result
  int error_depth_ = 0;
};

}  // namespace tarlix::http
