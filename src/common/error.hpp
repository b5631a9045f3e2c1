// Error values: a message plus an optional cause, passed back as values.
#pragma once

#include <memory>
#include <string>

namespace tarlix {

/// A failure described by a message, optionally wrapping the lower-level
/// error that caused it. Copyable and cheap to move.
class Error {
 public:
  /// An error with no cause.
  explicit Error(std::string message);
  /// An error whose cause is `cause`.
  Error(std::string message, Error cause);

  /// The top-level message alone.
  const std::string& message() const { return message_; }
  /// The wrapped lower-level error, or nullptr.
  const Error* cause() const { return cause_.get(); }

  /// Wraps this error as the cause of a new one whose message is `message`.
  Error context(std::string message) &&;

 private:
  std::string message_;
  std::shared_ptr<const Error> cause_;
};

/// The full rendering: the message, then for each cause in turn a
/// "\n\nCaused by:" section (first cause) or a further line, each cause's
/// message indented by four blanks on every one of its lines.
std::string render_full(const Error& error);

/// The message and every cause in turn on one line, each after a
/// full-width "：": "无法发送查询：Network is unreachable". Line breaks
/// inside a message are kept.
std::string render_one_line(const Error& error);

}  // namespace tarlix
