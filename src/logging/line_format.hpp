// The text of one log line.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "logging/level.hpp"

namespace tarlix::log {

/// "%Y-%m-%d %H:%M:%S.mmm" in local time, the milliseconds truncated.
std::string format_timestamp(std::chrono::system_clock::time_point when);

/// "[timestamp] [LEVEL] [module path] - message\n"; an empty module path is
/// shown as "unknown".
std::string format_line(std::chrono::system_clock::time_point when, Level level,
                        std::string_view module_path, std::string_view message);

}  // namespace tarlix::log
