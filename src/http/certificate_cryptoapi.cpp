/*
 * Reads a Windows certificate context into a CertificateInfo through CryptoAPI, and maps WinHTTP's
 * secure-failure flags to a CertificateProblem. read_certificate fills each member on its own.
 * Names are decoded as UTF-16 attribute lists and passed to format_distinguished_name. Alternative
 * names keep only DNS and IP entries, and the serial and FILETIME dates are converted. Key and
 * signature algorithms are looked up in local OID tables before the system's OID names, and the
 * fingerprint comes from a stored property or a fresh hash. Buffers the system allocates are held
 * in LocalPointer, so LocalFree releases them.
 */
#include "http/certificate_cryptoapi.hpp"

#include <bcrypt.h>
#include <winhttp.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "http/certificate_text.hpp"
#include "http/distinguished_name.hpp"
#include "platform/wide_text.hpp"
#include "text/hex.hpp"

namespace tarlix::http {
namespace {

// Every encode and decode call here accepts both X.509 and PKCS #7 ASN.1 encodings.
constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

// Lets unique_ptr free the buffers that CRYPT_DECODE_ALLOC_FLAG and CRYPT_ENCODE_ALLOC_FLAG make
// the system allocate.
struct LocalFreeDeleter {
  void operator()(void* memory) const { LocalFree(memory); }
};
template <typename T>
using LocalPointer = std::unique_ptr<T, LocalFreeDeleter>;

// `encoded` decoded as `type` into a buffer the system allocates; nullptr
// when the system refuses.
template <typename T>
LocalPointer<T> decode(LPCSTR type, const BYTE* encoded, DWORD size) {
  void* decoded = nullptr;
  DWORD decoded_size = 0;
  // With CRYPT_DECODE_ALLOC_FLAG and no decode parameters, the system allocates the result, and
  // the caller frees it with LocalFree. decoded_size is not needed because T fixes the layout.
  if (!CryptDecodeObjectEx(kEncoding, type, encoded, size, CRYPT_DECODE_ALLOC_FLAG, nullptr,
                           &decoded, &decoded_size)) {
    return nullptr;
  }
  return LocalPointer<T>(static_cast<T*>(decoded));
}

std::span<const std::uint8_t> bytes_of(const CRYPT_INTEGER_BLOB& blob) {
  return {blob.pbData, blob.cbData};
}

// A null pointer, such as a missing DNS name or OID name, yields an empty string instead of a
// failed conversion.
std::string wide_to_utf8(const wchar_t* text) {
  return text == nullptr ? std::string() : platform::to_utf8(std::wstring_view(text));
}

// --- Names -------------------------------------------------------------------

bool is_string_type(DWORD value_type) {
  // Only these value types are read as UTF-16 text under X509_UNICODE_NAME. Any other type, such
  // as an encoded blob, goes through value_der.
  switch (value_type) {
    case CERT_RDN_NUMERIC_STRING:
    case CERT_RDN_PRINTABLE_STRING:
    case CERT_RDN_TELETEX_STRING:
    case CERT_RDN_VIDEOTEX_STRING:
    case CERT_RDN_IA5_STRING:
    case CERT_RDN_GRAPHIC_STRING:
    case CERT_RDN_VISIBLE_STRING:
    case CERT_RDN_GENERAL_STRING:
    case CERT_RDN_UNIVERSAL_STRING:
    case CERT_RDN_BMP_STRING:
    case CERT_RDN_UTF8_STRING:
      return true;
    default:
      return false;
  }
}

// A string value of a name decoded as X509_UNICODE_NAME: the UTF-16 of
// Value.cbData bytes, which may count the terminating null (Wine's do).
std::wstring_view wide_value(const CERT_RDN_ATTR& attribute) {
  // The byte count is halved into UTF-16 units. An odd trailing byte is dropped by the integer
  // division.
  std::wstring_view value(reinterpret_cast<const wchar_t*>(attribute.Value.pbData),
                          attribute.Value.cbData / sizeof(wchar_t));
  // Only one trailing null is removed, so a value whose count excludes the terminator is left
  // whole.
  if (!value.empty() && value.back() == L'\0') value.remove_suffix(1);
  return value;
}

// The DER encoding of an attribute's value, which RFC 4514 shows for a type
// without a name; nullopt when the system cannot encode it.
std::optional<std::string> value_der(const CERT_RDN_ATTR& attribute) {
  // An encoded blob already holds the value's DER, so it is copied as it is.
  if (attribute.dwValueType == CERT_RDN_ENCODED_BLOB) {
    return std::string(reinterpret_cast<const char*>(attribute.Value.pbData),
                       attribute.Value.cbData);
  }
  CERT_NAME_VALUE value{attribute.dwValueType, attribute.Value};
  if (is_string_type(attribute.dwValueType)) {
    // The length is cut to the text without its terminator, so a counted null is not encoded into
    // the value.
    value.Value.cbData = static_cast<DWORD>(wide_value(attribute).size() * sizeof(wchar_t));
  }
  BYTE* encoded = nullptr;
  DWORD size = 0;
  if (!CryptEncodeObjectEx(kEncoding, X509_UNICODE_ANY_STRING, &value, CRYPT_ENCODE_ALLOC_FLAG,
                           nullptr, &encoded, &size)) {
    return std::nullopt;
  }
  // The encoded buffer is released with LocalFree when this scope ends, after the copy below.
  const LocalPointer<BYTE> owner(encoded);
  return std::string(reinterpret_cast<const char*>(encoded), size);
}

std::optional<std::string> name_text(const CERT_NAME_BLOB& name) {
  // As X509_UNICODE_NAME, every string value arrives as UTF-16.
  const auto info = decode<CERT_NAME_INFO>(X509_UNICODE_NAME, name.pbData, name.cbData);
  // A name the system cannot decode leaves the whole name absent.
  if (!info) return std::nullopt;
  std::vector<RelativeName> rdns;
  for (const CERT_RDN& rdn : std::span(info->rgRDN, info->cRDN)) {
    RelativeName& out = rdns.emplace_back();
    for (const CERT_RDN_ATTR& attribute : std::span(rdn.rgRDNAttr, rdn.cRDNAttr)) {
      NameAttribute& entry = out.emplace_back();
      entry.oid = attribute.pszObjId;
      // A value is written as text only when its type has a short name and its value is a string.
      // Anything else is kept as DER and marked is_der for the formatter.
      if (attribute_short_name(entry.oid) && is_string_type(attribute.dwValueType)) {
        entry.value = platform::to_utf8(wide_value(attribute));
      } else {
        std::optional<std::string> der = value_der(attribute);
        // One attribute that cannot be encoded makes the whole name nullopt, not a partial name.
        if (!der) return std::nullopt;
        entry.value = std::move(*der);
        entry.is_der = true;
      }
    }
  }
  // RDNs and their attributes are passed in the order the certificate encodes them.
  return format_distinguished_name(rdns);
}

// --- Alternative names ------------------------------------------------------------

std::optional<std::vector<std::string>> alternative_names(const CERT_INFO& info) {
  const CERT_EXTENSION* extension =
      CertFindExtension(szOID_SUBJECT_ALT_NAME2, info.cExtension, info.rgExtension);
  // A certificate without the extension gets an empty list. Only an extension that fails to decode
  // gives nullopt.
  if (extension == nullptr) return std::vector<std::string>{};
  const auto names = decode<CERT_ALT_NAME_INFO>(X509_ALTERNATE_NAME, extension->Value.pbData,
                                                extension->Value.cbData);
  if (!names) return std::nullopt;
  std::vector<std::string> out;
  // Entries that are neither DNS names nor IP addresses are skipped. So is an IP address that
  // alt_name_address cannot render.
  for (const CERT_ALT_NAME_ENTRY& entry : std::span(names->rgAltEntry, names->cAltEntry)) {
    if (entry.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME) {
      out.push_back(wide_to_utf8(entry.pwszDNSName));
    } else if (entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS) {
      if (std::optional<std::string> address = alt_name_address(bytes_of(entry.IPAddress))) {
        out.push_back(std::move(*address));
      }
    }
  }
  return out;
}

// --- Serial, dates -------------------------------------------------------------------

// The serial is held as its DER content, least significant byte first.
std::string serial_of(const CRYPT_INTEGER_BLOB& serial) {
  std::vector<std::uint8_t> bytes(serial.pbData, serial.pbData + serial.cbData);
  // Reversed so that the most significant byte comes first: the blob 01 02 becomes 02 01 before
  // serial_text_of_integer reads it.
  std::reverse(bytes.begin(), bytes.end());
  return serial_text_of_integer(bytes);
}

std::chrono::sys_seconds time_point(const FILETIME& time) {
  // FILETIME counts 100-nanosecond ticks from 1601-01-01T00:00:00Z.
  constexpr std::int64_t kTicksPerSecond = 10'000'000;
  constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
  // The two 32-bit halves form one 64-bit tick count.
  const auto ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  // Integer division drops sub-second ticks. The Unix epoch is 116444736000000000 ticks, which
  // gives 11644473600 minus 11644473600, or 0 seconds.
  return std::chrono::sys_seconds(
      std::chrono::seconds(ticks / kTicksPerSecond - kSecondsFrom1601To1970));
}

// --- Key and signature ----------------------------------------------------------------

struct OidName {
  std::string_view oid;
  std::string_view name;
};

// Named as OpenSSL names them, so that a name reads the same on Linux.
constexpr std::array<OidName, 17> kSignatureNames{{
    {"1.2.840.113549.1.1.4", "md5WithRSAEncryption"},
    {"1.2.840.113549.1.1.5", "sha1WithRSAEncryption"},
    {"1.2.840.113549.1.1.14", "sha224WithRSAEncryption"},
    {"1.2.840.113549.1.1.11", "sha256WithRSAEncryption"},
    {"1.2.840.113549.1.1.12", "sha384WithRSAEncryption"},
    {"1.2.840.113549.1.1.13", "sha512WithRSAEncryption"},
    {"1.2.840.113549.1.1.10", "rsassaPss"},
    {"1.2.840.10045.4.1", "ecdsa-with-SHA1"},
    {"1.2.840.10045.4.3.1", "ecdsa-with-SHA224"},
    {"1.2.840.10045.4.3.2", "ecdsa-with-SHA256"},
    {"1.2.840.10045.4.3.3", "ecdsa-with-SHA384"},
    {"1.2.840.10045.4.3.4", "ecdsa-with-SHA512"},
    {"1.2.840.10040.4.3", "dsaWithSHA1"},
    {"2.16.840.1.101.3.4.3.1", "dsa_with_SHA224"},
    {"2.16.840.1.101.3.4.3.2", "dsa_with_SHA256"},
    {"1.3.101.112", "ED25519"},
    {"1.3.101.113", "ED448"},
}};

// The NIST curves by the names TLS gives them.
constexpr std::array<OidName, 3> kCurveNames{{
    {"1.2.840.10045.3.1.7", "P-256"},
    {"1.3.132.0.34", "P-384"},
    {"1.3.132.0.35", "P-521"},
}};

// A linear search that returns the first entry with an equal OID, or nullopt when the table has
// none.
std::optional<std::string_view> name_in(std::span<const OidName> table, std::string_view oid) {
  for (const OidName& entry : table) {
    if (entry.oid == oid) return entry.name;
  }
  return std::nullopt;
}

// The system's name of an OID in `group`, else the OID itself.
std::string system_name(const char* oid, DWORD group) {
  // const_cast is needed only because the API takes the key as a non-const pointer.
  const CRYPT_OID_INFO* info =
      CryptFindOIDInfo(CRYPT_OID_INFO_OID_KEY, const_cast<char*>(oid), group);
  // An empty system name counts as no name, so the OID is shown instead.
  if (info != nullptr && info->pwszName != nullptr && info->pwszName[0] != L'\0') {
    return wide_to_utf8(info->pwszName);
  }
  return oid;
}

std::string ec_key_text(const CRYPT_ALGORITHM_IDENTIFIER& algorithm) {
  // The parameters are the curve's OID.
  const auto curve = decode<LPSTR>(X509_OBJECT_IDENTIFIER, algorithm.Parameters.pbData,
                                   algorithm.Parameters.cbData);
  // Parameters that are missing or do not decode as an OID give plain "EC".
  if (!curve || *curve == nullptr) return "EC";
  const std::optional<std::string_view> name = name_in(kCurveNames, *curve);
  // A curve outside the table is shown as "EC" followed by its dotted OID.
  return fmt::format("EC {}", name ? *name : std::string_view(*curve));
}

std::optional<std::string> public_key_text(const CERT_PUBLIC_KEY_INFO& key) {
  const char* oid = key.Algorithm.pszObjId;
  // A key with no algorithm OID has no text.
  if (oid == nullptr) return std::nullopt;
  const std::string_view algorithm(oid);
  const auto with_bits = [&](std::string_view name) {
    // Ownership of the key info stays with the certificate; the function
    // only reads it despite its signature.
    const DWORD bits = CertGetPublicKeyLength(kEncoding, const_cast<CERT_PUBLIC_KEY_INFO*>(&key));
    // A length of 0 means the system could not measure the key, so only the name is shown;
    // otherwise the result reads like "RSA 2048".
    return bits == 0 ? std::string(name) : fmt::format("{} {}", name, bits);
  };
  if (algorithm == szOID_RSA_RSA) return with_bits("RSA");
  // This is the same OID that kSignatureNames calls rsassaPss, here naming a PSS-restricted RSA
  // key.
  if (algorithm == "1.2.840.113549.1.1.10") return with_bits("RSA-PSS");
  if (algorithm == szOID_X957_DSA) return with_bits("DSA");
  if (algorithm == szOID_ECC_PUBLIC_KEY) return ec_key_text(key.Algorithm);
  // Edwards-curve keys have a fixed size, so no bit count is added.
  if (algorithm == "1.3.101.112") return "Ed25519";
  if (algorithm == "1.3.101.113") return "Ed448";
  // Other algorithms fall back to the system's name, then to the dotted OID.
  return system_name(oid, CRYPT_PUBKEY_ALG_OID_GROUP_ID);
}

std::optional<std::string> signature_algorithm_text(const CRYPT_ALGORITHM_IDENTIFIER& algorithm) {
  if (algorithm.pszObjId == nullptr) return std::nullopt;
  // The OpenSSL-style table is checked before the system's names, so the common algorithms read as
  // they do on Linux.
  if (const auto name = name_in(kSignatureNames, algorithm.pszObjId)) return std::string(*name);
  return system_name(algorithm.pszObjId, CRYPT_SIGN_ALG_OID_GROUP_ID);
}

// The certificate's SHA-256 property, or the hash computed from its
// encoding where the system keeps no such property.
std::optional<std::string> sha256_fingerprint(PCCERT_CONTEXT certificate) {
  std::array<std::uint8_t, 32> digest{};
  DWORD size = digest.size();
  // The first attempt reads a SHA-256 hash the system may already have stored for the certificate.
  if (!CertGetCertificateContextProperty(certificate, CERT_SHA256_HASH_PROP_ID, digest.data(),
                                         &size)) {
    // The failed call may have changed size, so it is reset to the buffer's capacity before
    // hashing.
    size = digest.size();
    // Hashes the certificate's full encoding with SHA-256 through CNG.
    if (!CryptHashCertificate2(BCRYPT_SHA256_ALGORITHM, 0, nullptr, certificate->pbCertEncoded,
                               certificate->cbCertEncoded, digest.data(), &size)) {
      return std::nullopt;
    }
  }
  // Anything other than 32 digest bytes is treated as a failure.
  if (size != digest.size()) return std::nullopt;
  // The result is uppercase hex with colons between bytes, such as "AB:CD:…".
  return text::upper_hex(digest, ":");
}

std::optional<std::size_t> certificates_in(HCERTSTORE store) {
  if (store == nullptr) return std::nullopt;
  std::size_t count = 0;
  PCCERT_CONTEXT next = nullptr;
  while ((next = CertEnumCertificatesInStore(store, next)) != nullptr) ++count;
  if (count == 0) return std::nullopt;  // the server's own certificate is not there
  return count;
}

}  // namespace

// Each member is computed independently, so one that fails leaves the others filled. A null
// certificate or one with no info returns every member at its default.
CertificateInfo read_certificate(PCCERT_CONTEXT certificate, HCERTSTORE sent) {
  CertificateInfo facts;
  if (certificate == nullptr || certificate->pCertInfo == nullptr) return facts;
  const CERT_INFO& info = *certificate->pCertInfo;
  facts.subject = name_text(info.Subject);
  facts.issuer = name_text(info.Issuer);
  facts.subject_alt_names = alternative_names(info);
  facts.serial = serial_of(info.SerialNumber);
  facts.not_before = time_point(info.NotBefore);
  facts.not_after = time_point(info.NotAfter);
  facts.public_key = public_key_text(info.SubjectPublicKeyInfo);
  facts.signature_algorithm = signature_algorithm_text(info.SignatureAlgorithm);
  facts.sha256_fingerprint = sha256_fingerprint(certificate);
  facts.chain_length = certificates_in(sent);
  return facts;
}

std::optional<CertificateProblem> certificate_problem_from_winhttp(
    DWORD flags, const CertificateInfo* certificate,
    std::chrono::system_clock::time_point check_time) {
  // An untrusted authority takes precedence over date and name flags set with it.
  if ((flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA) != 0) {
    // A certificate counts as self-signed when its formatted subject and issuer texts are equal.
    // If either could not be read, the result is UnknownIssuer.
    const bool names_itself = certificate != nullptr && certificate->subject &&
                              certificate->issuer && *certificate->subject == *certificate->issuer;
    return names_itself ? CertificateProblem::SelfSigned : CertificateProblem::UnknownIssuer;
  }
  if ((flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID) != 0) {
    // Once the date flag is seen, no later check runs, so a name flag set alongside it is not
    // reported.
    if (certificate == nullptr) return std::nullopt;
    // Whole seconds: a date in the year 9999 does not fit the clock's
    // nanoseconds.
    if (certificate->not_after &&
        std::chrono::ceil<std::chrono::seconds>(check_time) > *certificate->not_after) {
      return CertificateProblem::Expired;
    }
    if (certificate->not_before &&
        std::chrono::floor<std::chrono::seconds>(check_time) < *certificate->not_before) {
      return CertificateProblem::NotYetValid;
    }
    // If the flag is set but the stored dates bracket the check time, no problem is named.
    return std::nullopt;
  }
  if ((flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID) != 0) {
    return CertificateProblem::NameMismatch;
  }
  return std::nullopt;
}

}  // namespace tarlix::http
