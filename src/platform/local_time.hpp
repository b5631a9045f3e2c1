// The local wall clock, in the operating system's time zone.
#pragma once

#include <chrono>
#include <ctime>

namespace tarlix::platform {

/// The broken-down local time of `when` (to the second), daylight saving
/// included.
std::tm local_time(std::chrono::system_clock::time_point when);

}  // namespace tarlix::platform
