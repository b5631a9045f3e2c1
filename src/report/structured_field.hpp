// The grammar of Structured Field Values for HTTP (RFC 8941), as far as the
// security headers need it: whether a field value is a valid Dictionary
// (Permissions-Policy) and the Token of an Item (Cross-Origin-Opener-Policy).
// Values are checked as RFC 8941's parsing algorithms read them, over the
// value of all the field's lines combined with ", ".
#pragma once

#include <optional>
#include <string_view>

namespace tarlix::report {

/// True when `value` parses as an RFC 8941 Dictionary: members
/// `key[=item-or-inner-list]` with parameters, separated by commas. An empty
/// value is an empty Dictionary. Cannot fail.
bool is_structured_dictionary(std::string_view value);

/// The Token of `value` when `value` parses as an RFC 8941 Item whose bare
/// item is a Token (parameters allowed): "same-origin" for
/// `same-origin; report-to="r"`. nullopt for any other value. The view
/// points into `value`.
std::optional<std::string_view> structured_item_token(std::string_view value);

}  // namespace tarlix::report
