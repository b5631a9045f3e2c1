#include "url/idna.hpp"

#include "text/ascii.hpp"
#include "url/ascii.hpp"

namespace tarlix::url::detail {

std::optional<ParseError> domain_to_ascii(std::string_view domain, std::string& ascii) {
  // An ASCII domain is only lower-cased: its "xn--" labels are taken as
  // written even when they would not decode or break a label rule, as
  // browsers take them; the forbidden code points below are still refused.
  if (text::is_ascii(domain)) {
    ascii = text::ascii_lowercase(domain);
  } else if (!uts46_to_ascii(domain, ascii) || !text::is_ascii(ascii)) {
    return ParseError::InvalidInternationalDomainName;
  }
  if (ascii.empty()) return ParseError::EmptyHost;
  for (char c : ascii) {
    if (kForbiddenDomainCodePoints.contains(static_cast<unsigned char>(c))) {
      return ParseError::InvalidDomainCharacter;
    }
  }
  return std::nullopt;
}

}  // namespace tarlix::url::detail
