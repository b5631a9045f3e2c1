#include "logging/run_filter.hpp"

#include <algorithm>

#include "logging/log.hpp"

namespace tarlix::log {

ParsedFilter run_filter(std::optional<std::string_view> filter_variable, bool verbose) {
  ParsedFilter parsed = parse_filter(filter_variable.value_or(""));
  add_directive(parsed.filter, Directive{std::nullopt, Level::Info});
  if (verbose) {
    const auto& directives = parsed.filter.directives;
    const bool named = std::any_of(directives.begin(), directives.end(),
                                   [](const Directive& d) { return d.target == kProgramTarget; });
    if (!named) add_directive(parsed.filter, Directive{std::string(kProgramTarget), Level::Debug});
  }
  return parsed;
}

}  // namespace tarlix::log
