#include "report/header_values.hpp"

#include "text/ascii.hpp"
#include "text/http_syntax.hpp"

namespace tarlix::report {

std::optional<std::string> combined_value(const HeaderMap& headers, std::string_view name) {
  std::optional<std::string> combined;
  for (const std::string_view value : headers.values(name)) {
    if (combined) {
      *combined += ", ";
      *combined += value;
    } else {
      combined.emplace(value);
    }
  }
  return combined;
}

std::vector<std::string_view> split_list(std::string_view value) {
  std::vector<std::string_view> items;
  std::size_t start = 0;
  std::size_t pos = 0;
  while (true) {
    while (pos < value.size() && value[pos] != ',') {
      if (value[pos] == '"') {
        // A comma inside a quoted string separates nothing; one that does
        // not end runs to the end of the value.
        text::read_http_quoted_string(value, pos);
      } else {
        ++pos;
      }
    }
    items.push_back(text::trim(value.substr(start, pos - start), text::kTabOrSpace));
    if (pos >= value.size()) return items;
    start = ++pos;  // past the comma
  }
}

}  // namespace tarlix::report
