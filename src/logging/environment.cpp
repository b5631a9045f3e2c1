#include "logging/environment.hpp"

#include <string_view>

namespace tarlix::log {

ColorMode parse_color_mode(const char* value) {
  if (value == nullptr) return ColorMode::Auto;
  std::string_view v(value);
  if (v == "always") return ColorMode::Always;
  if (v == "never") return ColorMode::Never;
  return ColorMode::Auto;
}

ParsedFilter filter_from_environment(const char* filter_variable) {
  ParsedFilter parsed = parse_filter(filter_variable ? filter_variable : "");
  add_directive(parsed.filter, Directive{std::nullopt, Level::Info});
  return parsed;
}

}  // namespace tarlix::log
