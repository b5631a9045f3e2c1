// The work that the fuzzers' code under test does, counted rather than
// timed: the fuzz build gives every code region a counter of clang's
// profile instrumentation, and the regions a call runs are the same on
// every run whatever the machine's load. The fuzzers check with it that a
// parser's work grows linearly with its input.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

namespace tarlix::fuzz {

/// Aborts the run (libFuzzer then keeps the input) unless `condition`.
/// Never inlined, so that the stack trace names the line of the check.
[[gnu::noinline]] inline void require(bool condition) {
  if (!condition) std::abort();
}

/// The code regions that `call` runs, counted by the profile counters of
/// all instrumented code. The same call on the same state always counts
/// the same.
std::uint64_t work_of(const std::function<void()>& call);

/// How many bytes the shorter of the two texts of require_linear has at
/// least.
inline constexpr std::size_t kLinearBase = 1024;

/// require_linear checks one unit in this many, chosen by the unit's bytes
/// (so that a run on one input repeats its verdict), since the two long
/// texts cost a fuzzer far more than its own short input.
inline constexpr std::uint32_t kLinearSampling = 4;

/// `unit` written `copies` times.
std::string repeated(std::string_view unit, std::size_t copies);

/// `unit` written `copies` times, each copy after a label of three
/// lower-case letters that no other copy has ("aaa", "baa", …), so that a
/// name at the start of the unit becomes as many different names.
std::string labelled(std::string_view unit, std::size_t copies);

/// Aborts when `parse` does more than 6 times the work for a text of 4n
/// copies of `unit` as for n copies, where n copies are at least
/// kLinearBase bytes: linear work grows 4 times (n log n a little more,
/// under 6 times from 16 items on), quadratic work nears 16 times, and a
/// quadratic part that is a fifth of the work at n already gives more than
/// 6 times. Checks plain copies and
/// labelled ones (a parser may be linear in repeats of one name and
/// quadratic in different names). Nothing for an empty `unit`, and for
/// three units in four (kLinearSampling).
void require_linear(std::string_view unit, const std::function<void(std::string_view)>& parse);

}  // namespace tarlix::fuzz
