// A server's certificate as Windows holds it (the certificate context that
// WinHTTP gives for a request), turned into its facts with CryptoAPI.
// Windows build only.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <chrono>
#include <optional>

#include "http/certificate_failure.hpp"
#include "records/certificate_info.hpp"

namespace tarlix::http {

/// The facts of `certificate`. `sent` is the store of the certificates the
/// server sent, its own included (for WINHTTP_OPTION_SERVER_CERT_CONTEXT,
/// the context's own hCertStore), or nullptr when it is not known; the
/// number of certificates in it is `chain_length`. A member is absent where
/// the system refuses to decode or compute it. Names are written as RFC 4514
/// text by distinguished_name.hpp (CryptoAPI's own text quotes values and
/// names the state "S"), with the attribute types of that file by name and
/// others as dotted OIDs; signature algorithms by the names OpenSSL gives
/// the common ones (sha256WithRSAEncryption, ecdsa-with-SHA256, ED25519, …),
/// else by the system's name, else as dotted OIDs. Cannot fail; takes no
/// ownership.
CertificateInfo read_certificate(PCCERT_CONTEXT certificate, HCERTSTORE sent);

/// The problem that WinHTTP's secure-failure flags
/// (WINHTTP_CALLBACK_STATUS_FLAG_…) name, the first of: an untrusted
/// authority (self-signed when `certificate` names itself as its issuer,
/// else an unknown issuer), an invalid date (expired or not yet valid, told
/// apart by `certificate`'s dates and `check_time`), a name that does not
/// match. `certificate` may be nullptr. nullopt for other flags, and for an
/// invalid date that the certificate's dates do not explain.
std::optional<CertificateProblem> certificate_problem_from_winhttp(
    DWORD flags, const CertificateInfo* certificate,
    std::chrono::system_clock::time_point check_time);

}  // namespace tarlix::http
