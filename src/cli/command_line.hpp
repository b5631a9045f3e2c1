// The command line: `tarlix [OPTIONS] [--] URL`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace tarlix::cli {

/// What the command line asks for.
struct CommandLine {
  bool help = false;           ///< -h, --help: show the help and end
  bool version = false;        ///< -V, --version: show the version and end
  bool verbose = false;        ///< -v, --verbose: also the program's debug lines
  bool json = false;           ///< --json: a JSON document instead of the framed report
  bool dns_trace = false;      ///< --dns-trace: the DNS servers as the network shows them
  bool http2 = false;          ///< --http2: offer HTTP/2 on https URLs
  std::string snapshot_dir{};  ///< --snapshot-dir DIR; "" for the current directory
  std::string url{};           ///< the URL argument as typed; "" with help or version
};

/// Reads the arguments (the program's name first, which may be in any
/// encoding). Before "--", an argument that begins with "-" is an option:
/// -h/--help, -V/--version, -v/--verbose, --json, --http2, --dns-trace, and --snapshot-dir DIR
/// (also --snapshot-dir=DIR); every other argument, and everything after
/// "--", is the URL. Fails with the usage error (no cause) for an unknown
/// option, --snapshot-dir without its directory, a missing or a second URL,
/// or a URL or snapshot directory that is not valid UTF-8; with help or
/// version asked for, no URL is needed. Logs nothing.
Result<CommandLine> parse_command_line(const std::vector<std::string>& args);

/// True when --json stands among the options, so that even a command line
/// that `parse_command_line` refuses can be answered in JSON.
bool json_requested(const std::vector<std::string>& args);

/// The usage error: "参数错误！使用方式：..." with an example URL.
Error usage_error();

/// The help text: usage, every option, the environment variables and the
/// exit statuses, in Chinese, ending in a line feed.
std::string help_text();

/// "tarlix X.Y.Z\n", the project's version.
std::string version_text();

}  // namespace tarlix::cli
