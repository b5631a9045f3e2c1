// Domain names to ASCII: the URL Standard's "domain to ASCII" (not strict).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace tarlix::url::detail {

/// Converts a decoded domain (UTF-8) to its ASCII form. An all-ASCII domain
/// is only lower-cased; anything else goes through UTS #46 ToASCII. Fails
/// with InvalidInternationalDomainName when ToASCII rejects the domain,
/// EmptyHost when nothing is left of it, and InvalidDomainCharacter when the
/// result holds a forbidden domain code point.
std::optional<ParseError> domain_to_ascii(std::string_view domain, std::string& ascii);

/// UTS #46 ToASCII with non-transitional processing, CheckBidi and
/// CheckJoiners on, and CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength
/// off. Writes the result to `ascii`; false when the domain is rejected.
/// This is the one place that calls the platform's IDNA implementation.
bool uts46_to_ascii(std::string_view domain, std::string& ascii);

}  // namespace tarlix::url::detail
