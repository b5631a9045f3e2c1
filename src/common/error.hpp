// Error values: a message plus an optional cause, passed back as values.
#pragma once

#include <memory>
#include <string>

namespace tarlix {

/// Facts that an error carries beside its message, in a form that whoever
/// shows the error can read (the JSON document's failure, say) without
/// parsing the message. The module that knows the facts derives from it.
class ErrorDetail {
 public:
  virtual ~ErrorDetail() = default;
};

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

  /// This error with `detail` attached (replacing any attached before).
  /// Copies of the error share it.
  Error with_detail(std::shared_ptr<const ErrorDetail> detail) &&;

  /// The first detail of type `Detail` attached to this error or to one of
  /// its causes, looked for from the top down; nullptr when none is. Lives
  /// as long as the error or a copy of it.
  template <typename Detail>
  const Detail* find_detail() const {
    for (const Error* error = this; error != nullptr; error = error->cause()) {
      if (const auto* found = dynamic_cast<const Detail*>(error->detail_.get())) return found;
    }
    return nullptr;
  }

 private:
  std::string message_;
  std::shared_ptr<const Error> cause_;
  std::shared_ptr<const ErrorDetail> detail_;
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
