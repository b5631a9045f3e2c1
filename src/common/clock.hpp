// The one way to hand code the wall clock: a function it calls for "now", so
// that a test can fix the time. Each module that reads the clock offers an
// overload that passes platform::wall_clock_now.
#pragma once

#include <chrono>
#include <functional>

namespace tarlix {

/// A source of the current wall-clock time (UTC-based). Called once per
/// reading; must not be empty.
using WallClock = std::function<std::chrono::system_clock::time_point()>;

}  // namespace tarlix
