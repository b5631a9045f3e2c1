#include "work.hpp"

// The profile runtime's bounds of the counters, one 64-bit count for each
// code region of every instrumented file.
extern "C" char* __llvm_profile_begin_counters(void);
extern "C" char* __llvm_profile_end_counters(void);

// Defined here, this keeps the profile runtime from registering its exit
// handler, so that no fuzzer writes a default.profraw file: the counters
// are read while the fuzzer runs, never saved.
extern "C" {
int __llvm_profile_runtime = 0;
}

namespace tarlix::fuzz {
namespace {

// Three letters tell 17,576 copies apart, more than require_linear makes.
constexpr std::size_t kLabelLength = 3;

// Not instrumented itself, so that reading the counters adds nothing to them.
__attribute__((no_profile_instrument_function)) std::uint64_t work_so_far() {
  const char* const begin = __llvm_profile_begin_counters();
  const char* const end = __llvm_profile_end_counters();
  std::uint64_t sum = 0;
  for (const char* at = begin; at + sizeof(std::uint64_t) <= end; at += sizeof(std::uint64_t)) {
    std::uint64_t count = 0;
    __builtin_memcpy(&count, at, sizeof count);
    sum += count;
  }
  return sum;
}

}  // namespace

std::uint64_t work_of(const std::function<void()>& call) {
  const std::uint64_t before = work_so_far();
  call();
  return work_so_far() - before;
}

std::string repeated(std::string_view unit, std::size_t copies) {
  std::string text;
  text.reserve(unit.size() * copies);
  for (std::size_t i = 0; i < copies; ++i) text += unit;
  return text;
}

std::string labelled(std::string_view unit, std::size_t copies) {
  std::string text;
  text.reserve((kLabelLength + unit.size()) * copies);
  for (std::size_t i = 0; i < copies; ++i) {
    std::size_t number = i;
    for (std::size_t k = 0; k < kLabelLength; ++k, number /= 26) {
      text += static_cast<char>('a' + number % 26);
    }
    text += unit;
  }
  return text;
}

void require_linear(std::string_view unit, const std::function<void(std::string_view)>& parse) {
  std::uint32_t hash = 0x811C9DC5u;  // FNV-1a
  for (const char c : unit) hash = (hash ^ static_cast<unsigned char>(c)) * 0x01000193u;
  if (unit.empty() || hash % kLinearSampling != 0) return;
  const auto check = [&](const std::string& shorter, const std::string& longer) {
    const std::uint64_t once = work_of([&] { parse(shorter); });
    const std::uint64_t four_times = work_of([&] { parse(longer); });
    require(four_times <= 6 * once);
  };
  const std::size_t copies = (kLinearBase + unit.size() - 1) / unit.size();
  check(repeated(unit, copies), repeated(unit, 4 * copies));
  const std::size_t labelled_copies =
      (kLinearBase + kLabelLength + unit.size() - 1) / (kLabelLength + unit.size());
  check(labelled(unit, labelled_copies), labelled(unit, 4 * labelled_copies));
}

}  // namespace tarlix::fuzz
