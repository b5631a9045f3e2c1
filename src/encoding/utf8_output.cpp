/*
 * Utf8Output writes text through a raw cursor into a string buffer: grow enlarges it when the
 * cursor reaches limit_, and finish trims it to the cursor and hands the string over.
 */
#include "encoding/utf8_output.hpp"

#include <algorithm>

namespace tarlix::encoding::detail {

Utf8Output::Utf8Output(std::size_t expected_size) {
  buffer_.resize(std::max<std::size_t>(expected_size, 16));
  limit_ = buffer_.data() + buffer_.size();
}

char* Utf8Output::grow(char* cursor, std::size_t needed) {
  const std::size_t used = static_cast<std::size_t>(cursor - buffer_.data());
  buffer_.resize(std::max(buffer_.size() * 2, used + needed));
  limit_ = buffer_.data() + buffer_.size();
  // The cursor is rebuilt from its offset because resize may move the data.
  return buffer_.data() + used;
}

std::string Utf8Output::finish(char* cursor) && {
  buffer_.resize(static_cast<std::size_t>(cursor - buffer_.data()));
  return std::move(buffer_);
}

}  // namespace tarlix::encoding::detail
