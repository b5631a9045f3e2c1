#include "support/log_capture.hpp"

#include "support/captured_fd.hpp"

#include <optional>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "logging/log.hpp"

namespace tarlix::testing_support {

namespace {

// The head of a log line, up to the message: a bracketed timestamp, level and
// module path. The message may be of any length, so the line is not read
// with a regular expression, whose matcher recurses over it.
const std::regex kHead(
    R"(^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\] \[([A-Z]+)\] \[([^\]]*)\] - )");

std::optional<LogLine> parse_line(const std::string& line) {
  const std::size_t end = line.find("] - ");
  if (end == std::string::npos) return std::nullopt;
  const std::string head = line.substr(0, end + 4);
  std::smatch match;
  if (!std::regex_match(head, match, kHead)) return std::nullopt;
  return LogLine{match[1], match[2], line.substr(end + 4)};
}

// The log lines of `text`; a line that is not one fails the current test.
std::vector<LogLine> parse_lines(const std::string& text) {
  std::vector<LogLine> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) {
    if (auto parsed = parse_line(line)) {
      lines.push_back(std::move(*parsed));
    } else {
      ADD_FAILURE() << "not a log line: " << line;
    }
  }
  return lines;
}

}  // namespace

std::vector<LogLine> capture_log(const std::function<void()>& body) {
  return parse_lines(output_of(2, body));
}

std::vector<LogLine> capture_log(std::string_view filter, const std::function<void()>& body) {
  std::string text;
  {
    tarlix::log::ScopedLogger scope(filter, [&](std::string_view line) { text += line; });
    body();
  }
  return parse_lines(text);
}

std::vector<std::string> messages_of(const std::vector<LogLine>& lines) {
  std::vector<std::string> messages;
  for (const LogLine& line : lines) messages.push_back(line.message);
  return messages;
}

void init_logging_once() {
  static const bool installed = [] {
    bool ok = true;
    capture_log([&] { ok = tarlix::log::init_logging().ok(); });
    return ok;
  }();
  ASSERT_TRUE(installed) << "the logger could not be installed";
}

}  // namespace tarlix::testing_support
