// The filter of a run: the text of the filter variable TARLIX_LOG, read by
// the caller, plus the program's own directives.
#pragma once

#include <optional>
#include <string_view>

#include "logging/filter.hpp"

namespace tarlix::log {

/// The filter of a run: the directives of the filter variable's text
/// (nullopt, unset, counts as empty), then the program's own "every target
/// at info", which replaces a bare level. With `verbose` (the -v option) it
/// is as if the text also held "tarlix=debug", unless it names the target
/// "tarlix" itself. Items that could not be understood are listed.
/// Reads no environment itself. Cannot fail.
ParsedFilter run_filter(std::optional<std::string_view> filter_variable, bool verbose = false);

}  // namespace tarlix::log
