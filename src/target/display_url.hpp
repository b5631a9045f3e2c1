// URLs as tarlix shows them: never with a password.
#pragma once

#include <string>
#include <string_view>

#include "url/url.hpp"

namespace tarlix {

/// The URL's serialization with a non-empty password replaced by "***"
/// ("https://user:***@host/"); the user name stays.
std::string display_url(const url::Url& url);

/// URL text as the user typed it, fit for a log line or a message: the part
/// that the URL parser would read as the password (after the scheme's
/// slashes, between the first ":" and the last "@" of the authority) is
/// replaced by "***", whether or not the text parses; control characters are
/// written as escapes (\t, \n, \r, \u{1b}) so that the text stays on one line.
/// Everything else is left as typed.
std::string display_url_text(std::string_view typed);

}  // namespace tarlix
