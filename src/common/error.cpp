#include "common/error.hpp"

#include <utility>

namespace tarlix {

Error::Error(std::string message) : message_(std::move(message)) {}

Error::Error(std::string message, Error cause)
    : message_(std::move(message)), cause_(std::make_shared<const Error>(std::move(cause))) {}

Error Error::context(std::string message) && { return Error(std::move(message), std::move(*this)); }

Error Error::with_detail(std::shared_ptr<const ErrorDetail> detail) && {
  detail_ = std::move(detail);
  return std::move(*this);
}

namespace {

// Appends `text` with four blanks before it and before every continuation line.
void append_indented(std::string& out, const std::string& text) {
  out += "    ";
  for (char c : text) {
    out += c;
    if (c == '\n') out += "    ";
  }
}

}  // namespace

std::string render_full(const Error& error) {
  std::string out = error.message();
  const Error* cause = error.cause();
  if (cause == nullptr) return out;
  out += "\n\nCaused by:";
  for (; cause != nullptr; cause = cause->cause()) {
    out += '\n';
    append_indented(out, cause->message());
  }
  return out;
}

std::string render_one_line(const Error& error) {
  std::string out = error.message();
  for (const Error* cause = error.cause(); cause != nullptr; cause = cause->cause()) {
    out += "：" + cause->message();
  }
  return out;
}

}  // namespace tarlix
