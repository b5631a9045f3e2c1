// Content-Security-Policy values read into their policies and directives,
// as browsers parse them (Content Security Policy Level 3), for the
// judgement of the page's script sources and framing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarlix::report {

/// One directive: its name in lower case and its source expressions.
struct CspDirective {
  std::string name;                       ///< "script-src"
  std::vector<std::string_view> sources;  ///< "'self'", "https:", … as written
};

/// One policy: its directives, each name once (the first of a repeated
/// directive counts).
using CspPolicy = std::vector<CspDirective>;

/// The policies of a Content-Security-Policy value (the field's lines
/// combined with ", "): one per comma-separated item, each split at ";"
/// into directives whose name and sources are separated by ASCII
/// whitespace. An item with a non-ASCII byte in a directive skips that
/// directive; a policy without directives is left out. Every policy is
/// enforced: a page is held to all of them. The views point into `value`.
/// Takes time linear in the size of `value` (expected, whatever its names).
/// Cannot fail.
std::vector<CspPolicy> parse_content_security_policy(std::string_view value);

/// The directive of `policy` named `name` (lower case), or nullptr.
const CspDirective* find_directive(const CspPolicy& policy, std::string_view name);

}  // namespace tarlix::report
