// What the logger reads from the environment: TARLIX_LOG, the filter, and
// TARLIX_LOG_STYLE, the colour mode.
#pragma once

#include "logging/filter.hpp"

namespace tarlix::log {

/// The colour mode. Lines carry no styling in any mode, so the mode never
/// changes the bytes written.
enum class ColorMode { Auto, Always, Never };

/// "always" and "never" as written; anything else, or unset, is Auto.
ColorMode parse_color_mode(const char* value);

/// The filter of a run: the directives of the filter variable's text (unset
/// counts as empty), then the program's own "every target at info", which
/// replaces a bare level. Items that could not be understood are listed.
ParsedFilter filter_from_environment(const char* filter_variable);

}  // namespace tarlix::log
