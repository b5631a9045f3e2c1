// The target of a run: the one URL named on the command line, validated.
#pragma once

#include <string>
#include <vector>

#include "cli/command_line.hpp"
#include "common/result.hpp"
#include "url/url.hpp"

namespace tarlix::cli {

/// The URL text of the command line, as typed. Logs it at info level
/// ("📌 从命令行获取到目标URL: {}", any password masked). Cannot fail:
/// `parse_command_line` has checked the arguments.
std::string read_target_url(const CommandLine& command);

/// Parses `url_text` as a URL (no base) and admits it only when its scheme is
/// http or https and it has a host. Fails with the URL-format error (the
/// parser's reason as its cause), the scheme error or the host error, checked
/// in that order. Logs the text at info level before, and the parsed URL's
/// dump at debug level after, a successful check.
Result<url::Url> validate_url(const std::string& url_text);

}  // namespace tarlix::cli
