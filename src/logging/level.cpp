#include "logging/level.hpp"

#include <array>

namespace tarlix::log {

namespace {

constexpr std::array<std::string_view, 6> kNames = {"OFF", "ERROR", "WARN", "INFO", "DEBUG", "TRACE"};

bool equals_ignoring_case(std::string_view word, std::string_view upper) {
  if (word.size() != upper.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != upper[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view level_name(Level level) { return kNames[static_cast<std::size_t>(level)]; }

std::optional<Level> parse_level(std::string_view word) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (equals_ignoring_case(word, kNames[i])) return static_cast<Level>(i);
  }
  return std::nullopt;
}

}  // namespace tarlix::log
