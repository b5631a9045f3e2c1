// The process-wide console logger: timestamped lines on standard error.
//
// Usage: tarlix::log::info("🔍 开始校验URL: {}", text). The message is
// formatted only when the level passes the process-wide maximum level; its
// text arguments have the run's secrets masked, the values the run made
// itself are wrapped in log::made() and shown as they are
// (logging/secrets.hpp).
//
// Threads: install the logger once with `init_logging` before any other
// thread logs; from then on every function here may be called from any
// thread at the same time. Each line is assembled whole and written in one
// piece under a lock, so lines from different threads never interleave.
//
// Tests put a logger of their own in place for a scope (ScopedLogger), with
// its own filter and its own place for the lines.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "common/result.hpp"
#include "logging/level.hpp"
#include "logging/secrets.hpp"

namespace tarlix::log {

/// The target and module path of the program's own records.
inline constexpr std::string_view kProgramTarget = "tarlix";

/// Reads TARLIX_LOG (the filter), installs the logger, adds the program's
/// "every target at info" directive (and, with `verbose`, "tarlix=debug"
/// unless TARLIX_LOG names that target) and logs the ready line. Items of the
/// filter that cannot be understood are skipped, with one notice line on
/// standard error. Fails with "日志系统初始化失败" when a logger is already
/// installed.
Result<void> init_logging(bool verbose = false);

/// Takes each line a record makes, whole and ending in "\n", in place of
/// standard error.
using LineSink = std::function<void(std::string_view line)>;

struct InstalledLogger;

/// For tests: while it lives, records are filtered by `filter` (read as
/// init_logging reads TARLIX_LOG, without -v) and their lines handed to
/// `sink`, in place of the installed logger (or of none); the logger in
/// place before comes back when it ends. Writes no ready line. Create and
/// end it while no other thread logs; scopes end in the reverse order of
/// their making. The run's secrets are masked as in every record.
class ScopedLogger {
 public:
  ScopedLogger(std::string_view filter, LineSink sink);
  ~ScopedLogger();
  ScopedLogger(const ScopedLogger&) = delete;
  ScopedLogger& operator=(const ScopedLogger&) = delete;

 private:
  std::unique_ptr<InstalledLogger> own_;
  InstalledLogger* previous_;
  Level previous_max_level_;
};

/// True when a record at `level` may pass for some target: a cheap check made
/// before a message is formatted.
bool level_enabled(Level level);

/// Filters, formats and writes one record (`module_path` may be empty: shown
/// as "unknown"). The message has the run's secrets masked as a whole (a
/// text from outside), then its control characters, bidirectional controls
/// and ill-formed bytes escaped as text::escape_controls writes them, so
/// that every line is one line of UTF-8. Does nothing before `init_logging`.
/// A failed write is dropped.
void write_record(Level level, std::string_view target, std::string_view module_path,
                  std::string_view message);

/// As write_record, for a message that `format_shown` made: its outside
/// texts are masked already and the values the run made are not masked
/// again; it is escaped as write_record escapes it.
void write_shown_record(Level level, std::string_view target, std::string_view module_path,
                        std::string_view message);

/// Logs a record of the program's own at `level`, its message made by
/// `format_shown`: text arguments masked, numbers and `made` values not.
template <typename... Args>
void log_at(Level level, fmt::format_string<detail::ShownArgument<Args>...> format,
            const Args&... args) {
  if (!level_enabled(level)) return;
  write_shown_record(level, kProgramTarget, kProgramTarget, format_shown(format, args...));
}

template <typename... Args>
void error(fmt::format_string<detail::ShownArgument<Args>...> format, const Args&... args) {
  log_at(Level::Error, format, args...);
}
template <typename... Args>
void warn(fmt::format_string<detail::ShownArgument<Args>...> format, const Args&... args) {
  log_at(Level::Warn, format, args...);
}
template <typename... Args>
void info(fmt::format_string<detail::ShownArgument<Args>...> format, const Args&... args) {
  log_at(Level::Info, format, args...);
}
template <typename... Args>
void debug(fmt::format_string<detail::ShownArgument<Args>...> format, const Args&... args) {
  log_at(Level::Debug, format, args...);
}

}  // namespace tarlix::log
