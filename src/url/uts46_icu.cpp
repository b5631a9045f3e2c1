// UTS #46 ToASCII through ICU. The only file of the URL library that uses ICU:
// a build for another platform replaces this file.
#include <unicode/uidna.h>

#include <climits>

#include "url/idna.hpp"

namespace tarlix::url::detail {
namespace {

// UseSTD3ASCIIRules stays off: URLs allow ASCII such as "_" and "*" in
// domains, and symbols such as U+2260, whose decomposition holds "=". The
// URL parser's own forbidden-code-point check runs on the result.
constexpr std::uint32_t kOptions =
    UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ;

// ICU always checks hyphens and DNS lengths; those checks are off here, so
// their findings are not failures.
constexpr std::uint32_t kIgnoredErrors =
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4 |
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

// The converter, opened once; ICU allows concurrent use of one instance.
class Converter {
 public:
  Converter() {
    UErrorCode status = U_ZERO_ERROR;
    idna_ = uidna_openUTS46(kOptions, &status);
    if (U_FAILURE(status)) idna_ = nullptr;
  }
  ~Converter() {
    if (idna_ != nullptr) uidna_close(idna_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  const UIDNA* get() const { return idna_; }

 private:
  UIDNA* idna_ = nullptr;
};

}  // namespace

bool uts46_to_ascii(std::string_view domain, std::string& ascii) {
  static const Converter converter;
  if (converter.get() == nullptr || domain.size() > INT32_MAX / 4) return false;

  const auto convert = [&](UIDNAInfo& info, UErrorCode& status) {
    return uidna_nameToASCII_UTF8(converter.get(), domain.data(),
                                  static_cast<int32_t>(domain.size()), ascii.data(),
                                  static_cast<int32_t>(ascii.size()), &info, &status);
  };
  ascii.resize(domain.size() * 2 + 16);
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = convert(info, status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    ascii.resize(static_cast<std::size_t>(length));
    info = UIDNA_INFO_INITIALIZER;
    status = U_ZERO_ERROR;
    length = convert(info, status);
  }
  if (U_FAILURE(status)) return false;
  ascii.resize(static_cast<std::size_t>(length));
  return (info.errors & ~kIgnoredErrors) == 0;
}

}  // namespace tarlix::url::detail
