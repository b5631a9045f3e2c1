// Control characters, bidirectional controls and ill-formed UTF-8 written as
// visible escapes, so that text taken from outside (a typed URL, a server's
// message) stays on one line, cannot forge log lines or terminal output, and
// reaches the terminal as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tarlix::text {

/// Which bytes besides control characters get a backslash.
enum class Quoting : bool {
  None,        ///< only control characters are escaped
  DoubleQuote  ///< also `"` and `\`, for text shown between double quotes
};

/// True for the bidirectional controls that reorder what a reader sees:
/// U+202A to U+202E (embeddings and overrides) and U+2066 to U+2069
/// (isolates).
constexpr bool is_bidi_control(char32_t code) {
  return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

/// Appends `text` to `out` with every control character written as an
/// escape: tab, line feed and carriage return as \t, \n and \r, any other
/// C0 control, DEL, the C1 controls (U+0080 to U+009F) and the bidirectional
/// controls (is_bidi_control) as \u{hex} in lower case (\u{1b}, \u{202e}).
/// Each byte that is not part of well-formed UTF-8 is written as \x and two
/// lower-case hex digits (\xff), so that the result is always well-formed.
/// Everything else is copied as it is.
void append_escaped(std::string& out, std::string_view text, Quoting quoting = Quoting::None);

/// `text` with its control characters and ill-formed bytes escaped as
/// `append_escaped` writes them.
std::string escape_controls(std::string_view text);

}  // namespace tarlix::text
