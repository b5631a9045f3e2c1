// A server's certificate as OpenSSL holds it, turned into its facts with
// OpenSSL's own functions. Linux build only (the transport there is libcurl
// on OpenSSL).
#pragma once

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

}  // namespace tarlix::http
