// Cost of the DNS stage: its own work around the lookup (inventory, log
// lines, summary), and the system resolver's lookup of localhost.
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "dns/resolve.hpp"
#include "logging/log.hpp"
#include "platform/resolver.hpp"

namespace {

void BM_StageAroundAnInstantLookup(benchmark::State& state) {
  const std::vector<tarlix::IpAddress> answer{
      tarlix::IpAddress::v4({127, 0, 0, 1}),
      tarlix::IpAddress::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})};
  tarlix::dns::HostResolver instant =
      [&](const std::string&) -> tarlix::Result<std::vector<tarlix::IpAddress>> { return answer; };
  for (auto _ : state) {
    auto result = tarlix::dns::resolve_dns("mail.example.com", "mail.example.com", instant);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_StageAroundAnInstantLookup);

void BM_SystemLookupOfLocalhost(benchmark::State& state) {
  for (auto _ : state) {
    auto result = tarlix::platform::resolve_host("localhost");
    if (!result.ok()) state.SkipWithError(result.error().message().c_str());
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_SystemLookupOfLocalhost);

void BM_WholeStageForLocalhost(benchmark::State& state) {
  for (auto _ : state) {
    auto result = tarlix::dns::resolve_dns("localhost", "localhost");
    if (!result.ok()) state.SkipWithError(result.error().message().c_str());
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_WholeStageForLocalhost);

}  // namespace

// The logger is installed as in a run, with its lines sent to /dev/null so
// that formatting and writing them is part of the measured work.
int main(int argc, char** argv) {
  int null_fd = ::open("/dev/null", O_WRONLY);
  if (null_fd < 0 || ::dup2(null_fd, STDERR_FILENO) < 0) {
    std::perror("redirecting standard error");
    return 1;
  }
  ::close(null_fd);
  if (!tarlix::log::init_logging().ok()) return 1;

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
