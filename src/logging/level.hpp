// Log levels, from most to least severe.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarlix::log {

/// A record's level. A filter bound of `Off` lets nothing pass.
enum class Level : std::uint8_t { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

/// "ERROR", "WARN", "INFO", "DEBUG" or "TRACE" ("OFF" for the bound).
std::string_view level_name(Level level);

/// Parses a level word case-insensitively: error, warn, info, debug, trace, off.
std::optional<Level> parse_level(std::string_view word);

}  // namespace tarlix::log
