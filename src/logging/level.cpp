#include "logging/level.hpp"

#include <array>

#include "text/ascii.hpp"

namespace tarlix::log {

namespace {

constexpr std::array<std::string_view, 6> kNames = {"OFF",  "ERROR", "WARN",
                                                    "INFO", "DEBUG", "TRACE"};

}  // namespace

std::string_view level_name(Level level) { return kNames[static_cast<std::size_t>(level)]; }

std::optional<Level> parse_level(std::string_view word) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (text::ascii_iequals(word, kNames[i])) return static_cast<Level>(i);
  }
  return std::nullopt;
}

}  // namespace tarlix::log
