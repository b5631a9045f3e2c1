// Search speed of the log filter's message pattern over long messages, and
// std::regex (ECMAScript) side by side on 8 KiB, a size where it does not
// overflow the stack. "bytes_per_second" is the message bytes searched per
// second (binary prefixes: "95M/s" is 95 MiB/s).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <regex>
#include <string>

#include "logging/pattern.hpp"

namespace {

std::string letters_a(std::size_t bytes) { return std::string(bytes, 'a'); }

// Log-like text, Chinese and ASCII, with addresses but never an address
// followed by a port.
std::string log_text(std::size_t bytes) {
  static const std::string kLine =
      "✅ DNS解析完成 - 127.0.0.1, 10.20.30.40 耗时: 2ms; GET /index.html?q=1 200 OK; 页面下载完成\n";
  std::string out;
  while (out.size() + kLine.size() <= bytes) out += kLine;
  out.append(bytes - out.size(), ' ');
  return out;
}

struct Case {
  const char* name;
  const char* pattern;
  std::string (*message)(std::size_t bytes);
  bool matches;
};

// ".*" matches the empty text at the start, so a search ends at once; "^.*$"
// has to read the whole message.
const Case kCases[] = {
    {"dot_star", ".*", letters_a, true},
    {"dot_star_whole_message", "^.*$", letters_a, true},
    {"alternation_loop", "(a|b)*c", letters_a, false},
    {"literal", "连接建立失败", log_text, false},
    {"address_and_port", "\\d{1,3}(?:\\.\\d{1,3}){3}:\\d{2,5}", log_text, false},
};

void search_ours(benchmark::State& state, const Case& c, std::size_t bytes) {
  const std::string message = c.message(bytes);
  const auto pattern = tarlix::log::compile_pattern(c.pattern);
  if (!pattern || pattern.value().contains_match(message) != c.matches) {
    state.SkipWithError("wrong answer");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(pattern.value().contains_match(message));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void search_std_regex(benchmark::State& state, const Case& c, std::size_t bytes) {
  const std::string message = c.message(bytes);
  const std::regex pattern(c.pattern, std::regex::ECMAScript);
  if (std::regex_search(message, pattern) != c.matches) {
    state.SkipWithError("wrong answer");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(std::regex_search(message, pattern));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

}  // namespace

int main(int argc, char** argv) {
  constexpr std::size_t kSmall = 8 * 1024;
  constexpr std::size_t kLarge = 1024 * 1024;
  for (const Case& c : kCases) {
    const std::string name = c.name;
    benchmark::RegisterBenchmark(("ours/" + name + "/1MiB").c_str(), search_ours, c, kLarge);
    benchmark::RegisterBenchmark(("ours/" + name + "/8KiB").c_str(), search_ours, c, kSmall);
    benchmark::RegisterBenchmark(("std_regex/" + name + "/8KiB").c_str(), search_std_regex, c,
                                 kSmall);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
