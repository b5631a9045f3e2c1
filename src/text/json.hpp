// JSON text: strings written with the escapes RFC 8259 requires, and with
// the characters a terminal obeys or that reorder what a reader sees
// escaped too, so that a document printed on a terminal shows what it holds.
#pragma once

#include <string>
#include <string_view>

namespace tarlix::text {

/// Appends `value` to `out` as a JSON string, quotes included: '"' and '\'
/// get a backslash, the C0 controls are written as \b, \f, \n, \r, \t or
/// \u00XX, DEL and the C1 controls (U+007F to U+009F) as \u00XX and the
/// bidirectional controls (text::is_bidi_control) as \u202X or \u206X, hex
/// digits in lower case; every other character is copied as UTF-8.
/// Ill-formed UTF-8 is written as U+FFFD, so that the document stays valid.
void append_json_string(std::string& out, std::string_view value);

}  // namespace tarlix::text
