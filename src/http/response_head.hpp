// The head of an HTTP/1.1 response, read line by line as a transport
// receives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/header_map.hpp"

namespace tarlix::http {

/// The head of a response: its status code and header fields.
struct ResponseHead {
  std::uint16_t status_code = 0;
  HeaderMap headers;
};

/// Builds a response head from its lines: the status line
/// ("HTTP/1.1 404 Not Found"), one line per field ("Name: value"), and the
/// empty line that ends the head, each with or without its line break.
/// Informational (1xx) heads are read and dropped: the head that follows one
/// replaces it. A line that begins with a blank or tab continues the value of
/// the field before it. Blanks and tabs around names and values are dropped.
/// Lines after the end of a final head (the trailer of a chunked body) are
/// ignored. Never fails: a line that is not a field is skipped.
///
/// A status line is "HTTP/" in any letter case, the version, blanks, and
/// the three-digit code, which no fourth digit may follow; blanks of any
/// number may stand between the parts ("HTTP/1.1    200    OK"). libcurl
/// reads status lines so, and hands over no other. A status line that is
/// not so, or whose code is below 100, starts a head that cannot complete:
/// `invalid_status_line` then tells it.
class ResponseHeadParser {
 public:
  /// Takes the next line of the head.
  void take_line(std::string_view line);

  /// True once the empty line that ends a final (status 200 or more) head
  /// has arrived.
  bool complete() const { return complete_; }

  /// The last status line if its code could not be read (without its line
  /// break, cut at kShownStatusLine bytes); "" otherwise.
  const std::string& invalid_status_line() const { return invalid_status_line_; }

  /// The most of an invalid status line that `invalid_status_line` keeps.
  static constexpr std::size_t kShownStatusLine = 200;

  /// Hands over the head read so far and starts afresh.
  ResponseHead take_head();

 private:
  std::uint16_t status_ = 0;
  std::string invalid_status_line_;
  std::vector<std::pair<std::string, std::string>> fields_;
  bool complete_ = false;
};

}  // namespace tarlix::http
