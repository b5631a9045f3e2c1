// Makes the end-to-end tests' certificate authority trusted by the Windows
// program: reads the authority's certificate (PEM) from standard input and
// puts it into the current user's Root store, in place of any certificate
// with the same subject (an earlier run's authority). Run inside the Wine
// prefix of the tests (tests/e2e/setup_windows.sh); exits 1 with a message
// when it cannot.
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

int fail(const char* what) {
  std::fprintf(stderr, "trust_test_ca: %s failed (error %lu)\n", what, GetLastError());
  return 1;
}

}  // namespace

int main() {
  // Through rdbuf(): g++ sees a possible null pointer in the inlined
  // istreambuf_iterator loop (-Wnull-dereference).
  std::ostringstream input;
  input << std::cin.rdbuf();
  const std::string pem = std::move(input).str();
  DWORD size = 0;
  if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                            nullptr, &size, nullptr, nullptr)) {
    return fail("reading the certificate");
  }
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                            der.data(), &size, nullptr, nullptr)) {
    return fail("reading the certificate");
  }
  PCCERT_CONTEXT authority = CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), size);
  if (authority == nullptr) return fail("decoding the certificate");

  // The store's registry part itself: through the system store as a whole,
  // Wine reports a deletion done and forgets it.
  HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0,
                                  CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
  if (root == nullptr) return fail("opening the Root store");
  // Deleting a certificate frees its context, so each search starts afresh.
  while (PCCERT_CONTEXT earlier =
             CertFindCertificateInStore(root, X509_ASN_ENCODING, 0, CERT_FIND_SUBJECT_NAME,
                                        &authority->pCertInfo->Subject, nullptr)) {
    if (!CertDeleteCertificateFromStore(earlier)) return fail("removing an earlier authority");
  }
  if (!CertAddCertificateContextToStore(root, authority, CERT_STORE_ADD_REPLACE_EXISTING,
                                        nullptr)) {
    return fail("adding the authority");
  }
  CertFreeCertificateContext(authority);
  CertCloseStore(root, 0);
  return 0;
}
