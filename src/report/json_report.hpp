// The JSON document that --json prints instead of the framed report: one
// object on one line, UTF-8, ending in a line feed. Its members are
// described in docs/report.schema.json. Durations
// are numbers of milliseconds; absent values are null; URLs show passwords
// as ***, and every string value that came from outside (URLs, names,
// header values, library and server texts, causes) has the run's secrets
// masked (logging/secrets.hpp); the values the run made (times, enumerations'
// texts, addresses, the serial and fingerprint, the snapshot's path) never
// do, so that the document stays valid for any password.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.hpp"
#include "common/error.hpp"
#include "common/result.hpp"
#include "report/website_report.hpp"

namespace tarlix::report {

/// The document of a run that reached its report: {"ok": true, ...}.
std::string json_report(const WebsiteReport& report);

/// The document of a failed run: {"ok": false, "tarlix_version", "url",
/// "error": {"stage", "message", "causes", "certificate"}}. `url` is the
/// URL text as the run knew it (nullopt before one was read); `stage` names
/// where the run failed ("arguments", "url", "dns", "connect", "request",
/// "body", "snapshot" or "report"); `message` is the error's message and
/// `causes` its causes, each with URL passwords masked; `certificate` is
/// the certificate the server presented when the error carries a
/// RejectedCertificate that holds it (records/certificate_info.hpp), its
/// days_remaining counted from the wall clock's time, else null. Where the
/// error carries an UnresolvedDns (records/dns_records.hpp), the document
/// ends with "dns": the host, the four server lists and the walk (source,
/// trace, trace_ms, trace_result), as far as they were learned.
std::string json_failure(std::optional<std::string_view> url, std::string_view stage,
                         const Error& error);

/// As above, with days_remaining counted from `clock`'s time.
std::string json_failure(std::optional<std::string_view> url, std::string_view stage,
                         const Error& error, const WallClock& clock);

/// Writes `document` to standard output. Fails with "输出报告失败", the
/// system's error as the cause.
Result<void> print_document(std::string_view document);

}  // namespace tarlix::report
