#include "text/http_syntax.hpp"

namespace tarlix::text {

bool read_http_quoted_string(std::string_view text, std::size_t& pos, std::string* content) {
  ++pos;  // the opening quote
  while (pos < text.size()) {
    const std::size_t run_end = text.find_first_of("\"\\", pos);
    const std::size_t stop = run_end == std::string_view::npos ? text.size() : run_end;
    if (content != nullptr) content->append(text.substr(pos, stop - pos));
    pos = stop;
    if (pos >= text.size()) break;
    if (text[pos] == '"') {
      ++pos;
      return true;
    }
    // A backslash: the byte after it, or the backslash itself at the end.
    if (pos + 1 < text.size()) ++pos;
    if (content != nullptr) content->push_back(text[pos]);
    ++pos;
  }
  return false;
}

}  // namespace tarlix::text
