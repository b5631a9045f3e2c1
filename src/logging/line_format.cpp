#include "logging/line_format.hpp"

#include <ctime>

#include <fmt/chrono.h>
#include <fmt/format.h>

namespace tarlix::log {

std::string format_timestamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  auto seconds = floor<std::chrono::seconds>(when);
  auto millis = duration_cast<milliseconds>(when - seconds).count();
  std::time_t t = system_clock::to_time_t(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  return fmt::format("{:%Y-%m-%d %H:%M:%S}.{:03}", local, millis);
}

std::string format_line(std::chrono::system_clock::time_point when, Level level,
                        std::string_view module_path, std::string_view message) {
  if (module_path.empty()) module_path = "unknown";
  return fmt::format("[{}] [{}] [{}] - {}\n", format_timestamp(when), level_name(level),
                     module_path, message);
}

}  // namespace tarlix::log
