#include "http/certificate_openssl.hpp"

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "http/certificate_text.hpp"
#include "http/distinguished_name.hpp"
#include "text/hex.hpp"

namespace tarlix::http {
namespace {

struct AsnTypeFree {
  void operator()(ASN1_TYPE* any) const { ASN1_TYPE_free(any); }
};
struct GeneralNamesFree {
  void operator()(GENERAL_NAMES* names) const { GENERAL_NAMES_free(names); }
};

std::span<const std::uint8_t> bytes_of(const ASN1_STRING* string) {
  return {ASN1_STRING_get0_data(string), static_cast<std::size_t>(ASN1_STRING_length(string))};
}

// True for the string types whose values OpenSSL converts to UTF-8; other
// values are written as their DER.
bool is_string_type(int type) {
  switch (type) {
    case V_ASN1_UTF8STRING:
    case V_ASN1_NUMERICSTRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_T61STRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_UTCTIME:
    case V_ASN1_GENERALIZEDTIME:
    case V_ASN1_VISIBLESTRING:
    case V_ASN1_UNIVERSALSTRING:
    case V_ASN1_BMPSTRING:
      return true;
    default:
      return false;
  }
}

// A string value in UTF-8; nullopt when it does not convert (a UTF8String
// that is not UTF-8, say).
std::optional<std::string> string_value(const ASN1_STRING* value) {
  unsigned char* utf8 = nullptr;
  const int length = ASN1_STRING_to_UTF8(&utf8, value);
  if (length < 0) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length));
  OPENSSL_free(utf8);
  return text;
}

// The DER encoding of a name's value; nullopt when OpenSSL cannot encode it.
std::optional<std::string> value_der(const ASN1_STRING* value) {
  std::unique_ptr<ASN1_TYPE, AsnTypeFree> any(ASN1_TYPE_new());
  if (!any || ASN1_TYPE_set1(any.get(), ASN1_STRING_type(value), value) != 1) return std::nullopt;
  unsigned char* der = nullptr;
  const int length = i2d_ASN1_TYPE(any.get(), &der);
  if (length < 0) return std::nullopt;
  std::string bytes(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
  OPENSSL_free(der);
  return bytes;
}

std::optional<std::string> dotted_oid(const ASN1_OBJECT* oid) {
  const int length = OBJ_obj2txt(nullptr, 0, oid, 1);
  if (length <= 0) return std::nullopt;
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  OBJ_obj2txt(text.data(), length + 1, oid, 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// The name's attributes, RDN by RDN, written by distinguished_name.hpp
// (the one name table of both systems); nullopt when a part cannot be read.
std::optional<std::string> name_text(const X509_NAME* name) {
  if (name == nullptr) return std::nullopt;
  std::vector<RelativeName> rdns;
  int current_set = -1;
  for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
    const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
    // Entries of one RDN share their set number.
    if (rdns.empty() || X509_NAME_ENTRY_set(entry) != current_set) rdns.emplace_back();
    current_set = X509_NAME_ENTRY_set(entry);
    std::optional<std::string> oid = dotted_oid(X509_NAME_ENTRY_get_object(entry));
    const ASN1_STRING* value = X509_NAME_ENTRY_get_data(entry);
    if (!oid || value == nullptr) return std::nullopt;
    NameAttribute& attribute = rdns.back().emplace_back();
    attribute.oid = std::move(*oid);
    attribute.is_der =
        !attribute_short_name(attribute.oid) || !is_string_type(ASN1_STRING_type(value));
    std::optional<std::string> text = attribute.is_der ? value_der(value) : string_value(value);
    if (!text) return std::nullopt;
    attribute.value = std::move(*text);
  }
  return format_distinguished_name(rdns);
}

// The DNS names and IP addresses; an empty list when there is no such
// extension, nullopt when it cannot be decoded or appears twice.
std::optional<std::vector<std::string>> alternative_names(const X509& certificate) {
  int critical = 0;
  std::unique_ptr<GENERAL_NAMES, GeneralNamesFree> names(static_cast<GENERAL_NAMES*>(
      X509_get_ext_d2i(&certificate, NID_subject_alt_name, &critical, nullptr)));
  if (!names) {
    if (critical == -1) return std::vector<std::string>{};  // no such extension
    return std::nullopt;
  }
  std::vector<std::string> out;
  for (int i = 0; i < sk_GENERAL_NAME_num(names.get()); ++i) {
    int type = 0;
    const void* value = GENERAL_NAME_get0_value(sk_GENERAL_NAME_value(names.get(), i), &type);
    const auto* string = static_cast<const ASN1_STRING*>(value);
    if (type == GEN_DNS) {
      const auto bytes = bytes_of(string);
      out.emplace_back(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    } else if (type == GEN_IPADD) {
      if (std::optional<std::string> address = alt_name_address(bytes_of(string))) {
        out.push_back(std::move(*address));
      }
    }
  }
  return out;
}

// OpenSSL holds an INTEGER as its sign and its magnitude.
std::string serial_of(const ASN1_INTEGER* serial) {
  return serial_text(ASN1_STRING_type(serial) == V_ASN1_NEG_INTEGER, bytes_of(serial));
}

std::optional<std::chrono::sys_seconds> time_point(const ASN1_TIME* time) {
  std::tm parts{};
  if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) return std::nullopt;
  const std::chrono::year_month_day date{
      std::chrono::year(parts.tm_year + 1900),
      std::chrono::month(static_cast<unsigned>(parts.tm_mon + 1)),
      std::chrono::day(static_cast<unsigned>(parts.tm_mday))};
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days(date) + std::chrono::hours(parts.tm_hour) +
         std::chrono::minutes(parts.tm_min) + std::chrono::seconds(parts.tm_sec);
}

// "EC P-256" for the NIST curves, else "EC" and OpenSSL's name of the curve.
std::string ec_key_text(const EVP_PKEY* key) {
  std::array<char, 80> group{};
  std::size_t length = 0;
  if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group.data(), group.size(),
                                     &length) != 1) {
    return fmt::format("EC {}", EVP_PKEY_get_bits(key));  // explicit curve parameters
  }
  const char* nist = EC_curve_nid2nist(OBJ_sn2nid(group.data()));
  return fmt::format("EC {}", nist != nullptr ? nist : group.data());
}

std::optional<std::string> public_key_text(const X509& certificate) {
  const EVP_PKEY* key = X509_get0_pubkey(&certificate);
  if (key == nullptr) return std::nullopt;
  const int type = EVP_PKEY_get_base_id(key);
  switch (type) {
    case EVP_PKEY_RSA:
      return fmt::format("RSA {}", EVP_PKEY_get_bits(key));
    case EVP_PKEY_RSA_PSS:
      return fmt::format("RSA-PSS {}", EVP_PKEY_get_bits(key));
    case EVP_PKEY_DSA:
      return fmt::format("DSA {}", EVP_PKEY_get_bits(key));
    case EVP_PKEY_EC:
      return ec_key_text(key);
    case EVP_PKEY_ED25519:
      return "Ed25519";
    case EVP_PKEY_ED448:
      return "Ed448";
    default:
      break;
  }
  const char* name = OBJ_nid2sn(type);
  if (name == nullptr) return std::nullopt;
  const int bits = EVP_PKEY_get_bits(key);
  return bits > 0 ? fmt::format("{} {}", name, bits) : std::string(name);
}

// The name OpenSSL prints for the algorithm, or its dotted OID.
std::optional<std::string> signature_algorithm_text(const X509& certificate) {
  const X509_ALGOR* algorithm = nullptr;
  X509_get0_signature(nullptr, &algorithm, &certificate);
  const ASN1_OBJECT* oid = nullptr;
  if (algorithm == nullptr) return std::nullopt;
  X509_ALGOR_get0(&oid, nullptr, nullptr, algorithm);
  if (oid == nullptr) return std::nullopt;
  const int length = OBJ_obj2txt(nullptr, 0, oid, 0);
  if (length <= 0) return std::nullopt;
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  OBJ_obj2txt(text.data(), length + 1, oid, 0);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::optional<std::string> sha256_fingerprint(const X509& certificate) {
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
  unsigned size = 0;
  if (X509_digest(&certificate, EVP_sha256(), digest.data(), &size) != 1) return std::nullopt;
  return text::upper_hex(std::span(digest).first(size), ":");
}

}  // namespace

CertificateInfo read_certificate(const X509& certificate, const STACK_OF(X509) * sent) {
  CertificateInfo info;
  info.subject = name_text(X509_get_subject_name(&certificate));
  info.issuer = name_text(X509_get_issuer_name(&certificate));
  info.subject_alt_names = alternative_names(certificate);
  if (const ASN1_INTEGER* serial = X509_get0_serialNumber(&certificate)) {
    info.serial = serial_of(serial);
  }
  info.not_before = time_point(X509_get0_notBefore(&certificate));
  info.not_after = time_point(X509_get0_notAfter(&certificate));
  info.public_key = public_key_text(certificate);
  info.signature_algorithm = signature_algorithm_text(certificate);
  info.sha256_fingerprint = sha256_fingerprint(certificate);
  if (sent != nullptr && sk_X509_num(sent) > 0) {
    info.chain_length = static_cast<std::size_t>(sk_X509_num(sent));
  }
  return info;
}

std::optional<CertificateProblem> certificate_problem_from_openssl(long verify_result) {
  switch (verify_result) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return CertificateProblem::Expired;
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return CertificateProblem::NotYetValid;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
      return CertificateProblem::SelfSigned;
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
      return CertificateProblem::UnknownIssuer;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return CertificateProblem::NameMismatch;
    default:
      return std::nullopt;
  }
}

namespace {

// The slot of an SSL_CTX that points to its capture, taken once per process.
int capture_slot() {
  static const int slot = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return slot;
}

// Replaces `*held` with a reference of its own to `certificate`.
void hold(X509*& held, X509* certificate) {
  if (certificate != nullptr && X509_up_ref(certificate) != 1) certificate = nullptr;
  X509_free(held);
  held = certificate;
}

}  // namespace

ChainCapture::~ChainCapture() { clear(); }

bool ChainCapture::watch(SSL_CTX* context) {
  const int slot = capture_slot();
  if (slot < 0 || SSL_CTX_set_ex_data(context, slot, this) != 1) return false;
  SSL_CTX_set_verify(context, SSL_CTX_get_verify_mode(context), &ChainCapture::on_verify);
  return true;
}

void ChainCapture::clear() {
  hold(leaf_, nullptr);
  hold(failed_, nullptr);
  sk_X509_pop_free(sent_, X509_free);
  sent_ = nullptr;
  error_ = X509_V_OK;
  error_depth_ = 0;
}

int ChainCapture::on_verify(int preverified, X509_STORE_CTX* store) {
  const auto* ssl = static_cast<const SSL*>(
      X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  if (ssl != nullptr) {
    void* capture = SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), capture_slot());
    if (capture != nullptr) static_cast<ChainCapture*>(capture)->note(preverified, store);
  }
  return preverified;  // OpenSSL's own verdict, whatever was noted
}

// Called for each certificate of the chain, the server's own last; a
// failure ends the verification at once.
void ChainCapture::note(int preverified, X509_STORE_CTX* store) {
  const bool failed = preverified == 0;
  if (!failed && X509_STORE_CTX_get_error_depth(store) != 0) return;
  if (failed && error_ != X509_V_OK) return;  // only the first failure
  hold(leaf_, X509_STORE_CTX_get0_cert(store));
  sk_X509_pop_free(sent_, X509_free);
  sent_ = X509_chain_up_ref(X509_STORE_CTX_get0_untrusted(store));
  if (failed) {
    hold(failed_, X509_STORE_CTX_get_current_cert(store));
    error_ = X509_STORE_CTX_get_error(store);
    error_depth_ = X509_STORE_CTX_get_error_depth(store);
  }
}

std::optional<CertificateRejection> ChainCapture::rejection() const {
  if (leaf_ == nullptr) return std::nullopt;
  CertificateRejection rejection;
  rejection.presented = read_certificate(*leaf_, sent_);
  if (error_ == X509_V_OK) {
    rejection.problem = CertificateProblem::NameMismatch;
    rejection.concerned = rejection.presented;
    return rejection;
  }
  rejection.problem = certificate_problem_from_openssl(error_);
  rejection.depth = static_cast<std::size_t>(error_depth_ > 0 ? error_depth_ : 0);
  if (failed_ == nullptr || failed_ == leaf_) {
    rejection.concerned = rejection.presented;
  } else {
    rejection.concerned = read_certificate(*failed_, nullptr);
  }
  return rejection;
}

}  // namespace tarlix::http
