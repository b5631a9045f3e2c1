// Feeds arbitrary filter texts and messages to the log filter. The input is
// the filter text, a NUL byte, then the message (no NUL: the message is
// empty). Besides the sanitizers' checks and libFuzzer's limits on time and
// stack, a pattern that compiles must give the same answer when wrapped in a
// group, unless the wrapping nests groups too deeply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "logging/filter.hpp"
#include "logging/pattern.hpp"

namespace {

using tarlix::log::Level;

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view text = input.substr(0, nul);
  const std::string_view message =
      nul == std::string_view::npos ? std::string_view{} : input.substr(nul + 1);

  const tarlix::log::ParsedFilter parsed = tarlix::log::parse_filter(text);
  for (std::string_view target : {"tarlix", "tarlix::http", "other", ""}) {
    require(!tarlix::log::level_passes(parsed.filter, Level::Off, target));
    for (Level level : {Level::Error, Level::Warn, Level::Info, Level::Debug, Level::Trace}) {
      (void)tarlix::log::level_passes(parsed.filter, level, target);
    }
  }
  const bool passes = tarlix::log::message_passes(parsed.filter, message);

  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) {
    require(passes && !parsed.filter.pattern);
    return 0;
  }
  const std::string_view pattern = text.substr(slash + 1);
  require(parsed.filter.pattern.has_value() == tarlix::log::compile_pattern(pattern).ok());
  if (!parsed.filter.pattern) return 0;
  const auto wrapped = tarlix::log::compile_pattern("(?:" + std::string(pattern) + ")");
  if (wrapped) {
    require(wrapped.value().contains_match(message) == passes);
  } else {
    require(wrapped.error().message() == "groups nested too deeply");
  }
  return 0;
}
