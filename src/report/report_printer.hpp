// The framed evaluation report on standard output.
#pragma once

#include <functional>
#include <string_view>

#include "common/result.hpp"
#include "report/website_report.hpp"

namespace tarlix::report {

/// Receives the report one row at a time; a list contributes one row per entry.
using RowWriter = std::function<void(std::string_view row)>;

/// Writes the report to standard output, each row as its own write, before
/// the next row is formatted, with the run's secrets masked
/// (logging/secrets.hpp). Stops at the first row that cannot be written
/// whole and fails with "输出报告失败", the system's error as the cause.
Result<void> print_report(const WebsiteReport& report);

/// Formats the report's rows in order and hands each to `write_row` as soon
/// as it is formatted; nothing is collected first. The run's secrets are
/// masked in the texts that came from outside (the URL, the host, server
/// names), never in the values the run made (times, durations, sizes,
/// addresses, marks, the grade and the verdict).
void write_report(const WebsiteReport& report, const RowWriter& write_row);

}  // namespace tarlix::report
