// The one way to hand code a clock: a function it calls for "now", so that a
// test can fix the time or step it. Each module that reads a clock offers an
// overload that passes the real one (platform::wall_clock_now for the wall
// clock).
#pragma once

#include <chrono>
#include <functional>

namespace tarlix {

/// A source of the current wall-clock time (UTC-based). Called once per
/// reading; must not be empty.
using WallClock = std::function<std::chrono::system_clock::time_point()>;

/// A source of the current monotonic time, for deadlines and durations.
/// Called once per reading; must not be empty.
using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

}  // namespace tarlix
