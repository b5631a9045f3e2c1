// Captures the log lines that a piece of code writes to standard error.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarlix::testing_support {

/// One captured log line, without its timestamp.
struct LogLine {
  std::string level;    ///< e.g. "INFO", "WARN"
  std::string module;   ///< the module path shown in the line
  std::string message;  ///< the text after " - "

  friend bool operator==(const LogLine&, const LogLine&) = default;
};

/// Runs `body` with standard error captured and returns the log lines it
/// wrote, in order. A line that is not a log line fails the current test.
std::vector<LogLine> capture_log(const std::function<void()>& body);

/// Runs `body` under a log::ScopedLogger with `filter` (as TARLIX_LOG would
/// give it) and returns the log lines it wrote, in order. A line that is not
/// a log line fails the current test.
std::vector<LogLine> capture_log(std::string_view filter, const std::function<void()>& body);

/// The messages of `lines` alone.
std::vector<std::string> messages_of(const std::vector<LogLine>& lines);

/// Installs the logger once for the whole test program.
void init_logging_once();

}  // namespace tarlix::testing_support
