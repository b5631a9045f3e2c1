// URLs fit to be shown: never with a password.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/secret_values.hpp"
#include "url/url.hpp"

namespace tarlix::url {

/// The text that stands in for a password wherever a URL is shown.
inline constexpr std::string_view kPasswordMask = text::kSecretMask;

/// The URL's serialization with a non-empty password replaced by
/// kPasswordMask ("https://user:***@host/"); the user name stays.
std::string masked_href(const Url& url);

/// URL text as it was typed or received, with the part that `parse` would
/// read as the password replaced by kPasswordMask, whether or not the text
/// parses: after the scheme and its slashes, between the first ":" and the
/// last "@" of the authority (leading and trailing C0 controls and spaces,
/// tabs and line breaks are skipped as `parse` skips them). Everything else
/// is left as it is, control characters included.
std::string mask_typed_password(std::string_view typed);

/// Free text (an error message, say) with the password of every URL in it
/// masked as `mask_typed_password` masks it. A URL is taken to run from its
/// scheme and "://" to the next blank, control character, quote or angle
/// bracket.
std::string mask_passwords_in_text(std::string_view message);

/// The password in `text`, a URL (a proxy setting without a scheme goes in
/// as http::read_proxy_setting writes it), in every form in which a
/// message may quote it: as written; as the URL parser reads it (tabs and
/// line breaks dropped, percent-encoded); percent-decoded; percent-encoded
/// as the URL parser encodes a password, and with every byte but letters,
/// digits and -._~ encoded. The password is found as `mask_typed_password`
/// finds it, and, when the text does not parse as a URL, also as the text
/// between "://" and the last "@", after the first ":" (a proxy setting
/// that the parser refuses may still be taken apart so by the transport).
/// Empty when there is no password.
std::vector<std::string> password_forms(std::string_view text);

}  // namespace tarlix::url
