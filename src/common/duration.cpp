#include "common/duration.hpp"

#include <fmt/format.h>

namespace tarlix {

namespace {

// Writes `whole`, then `fraction` (a value below 10^digits) as exactly
// `digits` digits with the trailing zeros removed, then `unit`.
std::string with_fraction(std::uint64_t whole, std::uint32_t fraction, int digits,
                          const char* unit) {
  if (fraction == 0) return fmt::format("{}{}", whole, unit);
  while (fraction % 10 == 0) {
    fraction /= 10;
    --digits;
  }
  return fmt::format("{}.{:0{}}{}", whole, fraction, digits, unit);
}

}  // namespace

std::string format_duration(Duration d) {
  if (d.secs > 0) return with_fraction(d.secs, d.nanos, 9, "s");
  if (d.nanos >= 1'000'000) return with_fraction(d.nanos / 1'000'000, d.nanos % 1'000'000, 6, "ms");
  if (d.nanos >= 1'000) return with_fraction(d.nanos / 1'000, d.nanos % 1'000, 3, "\u00b5s");
  return fmt::format("{}ns", d.nanos);
}

Duration Stopwatch::elapsed() const {
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::steady_clock::now() - start_);
  return Duration::from_nanos(static_cast<std::uint64_t>(nanos.count()));
}

}  // namespace tarlix
