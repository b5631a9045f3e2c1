#include "http/response_head.hpp"

#include "text/ascii.hpp"
#include "text/utf8.hpp"

namespace tarlix::http {
namespace {

// Blanks between the parts of a status line: what libcurl's reading of the
// code skips (C's isspace, the line breaks aside).
constexpr text::ByteSet kStatusBlanks{" \t\v\f"};

// The status code of a status line such as "HTTP/1.1 404 Not Found": after
// "HTTP/" and the version, any blanks, then three digits not followed by a
// fourth. 0 when there is none, or when it is below 100.
std::uint16_t parse_status_line(std::string_view line) {
  const std::size_t version_end = text::find_first_in(line, 0, kStatusBlanks);
  const std::string_view rest = text::trim_start(line.substr(version_end), kStatusBlanks);
  if (rest.size() < 3) return 0;
  std::uint16_t code = 0;
  for (char c : rest.substr(0, 3)) {
    if (!text::is_ascii_digit(c)) return 0;
    code = static_cast<std::uint16_t>(code * 10 + (c - '0'));
  }
  if (rest.size() > 3 && text::is_ascii_digit(rest[3])) return 0;
  return code >= 100 ? code : 0;
}

bool is_status_line(std::string_view line) {
  return line.size() >= 5 && text::ascii_iequals(line.substr(0, 5), "HTTP/");
}

}  // namespace

void ResponseHeadParser::take_line(std::string_view line, std::uint16_t read_status) {
  if (complete_) return;  // trailer fields of a chunked body
  const std::string_view content = text::trim_end(line, text::ByteSet("\r\n"));
  if (is_status_line(content)) {
    // A new head begins: the one before it was informational (1xx).
    status_ = read_status >= 100 ? read_status : parse_status_line(content);
    invalid_status_line_.clear();
    if (status_ == 0) invalid_status_line_ = text::utf8_prefix(content, kShownStatusLine);
    fields_.clear();
    return;
  }
  if (content.empty()) {
    if (status_ >= 200) complete_ = true;
    return;
  }
  if (text::kTabOrSpace.contains(content.front())) {
    if (fields_.empty()) return;
    // A folded continuation of the previous field's value, joined by a blank.
    const std::string_view continuation = text::trim(content, text::kTabOrSpace);
    std::string& value = fields_.back().second;
    if (continuation.empty()) return;
    if (!value.empty()) value += ' ';
    value += continuation;
    return;
  }
  const std::size_t colon = content.find(':');
  if (colon == std::string_view::npos) return;
  fields_.emplace_back(std::string(text::trim(content.substr(0, colon), text::kTabOrSpace)),
                       std::string(text::trim(content.substr(colon + 1), text::kTabOrSpace)));
}

ResponseHead ResponseHeadParser::take_head() {
  ResponseHead head;
  head.status_code = status_;
  for (auto& [name, value] : fields_) head.headers.append(std::move(name), std::move(value));
  *this = ResponseHeadParser();
  return head;
}

}  // namespace tarlix::http
