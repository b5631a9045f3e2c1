// Durations measured on the monotonic clock, and their text form.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tarlix {

/// A span of time: whole seconds plus a nanosecond remainder below one second.
struct Duration {
  std::uint64_t secs = 0;
  std::uint32_t nanos = 0;  ///< always below 1'000'000'000

  /// The duration of `nanos` nanoseconds.
  static constexpr Duration from_nanos(std::uint64_t nanos) {
    return {nanos / 1'000'000'000u, static_cast<std::uint32_t>(nanos % 1'000'000'000u)};
  }

  friend constexpr bool operator==(const Duration&, const Duration&) = default;
};

/// The text form of a duration: the largest unit of s, ms, µs and ns that the
/// value reaches, the remainder below that unit written out to the nanosecond
/// with trailing zeros dropped. No rounding: 1.5s, 2s, 12.345678ms, 250µs, 0ns.
std::string format_duration(Duration duration);

/// A start instant of the monotonic clock.
class Stopwatch {
 public:
  /// Reads the clock now.
  Stopwatch() : start_(std::chrono::steady_clock::now()) {}

  /// The time elapsed since construction.
  Duration elapsed() const;

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace tarlix
