// libFuzzer target for the response head parser: arbitrary bytes, cut into
// lines as a transport hands them over. Checks that a finished head is final
// and that no field keeps a line feed or surrounding blanks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "http/response_head.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool clean(std::string_view text) {
  if (text.find('\n') != std::string_view::npos) return false;
  return text.empty() ||
         (text.front() != ' ' && text.front() != '\t' && text.back() != ' ' && text.back() != '\t');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  tarlix::http::ResponseHeadParser parser;
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    const std::size_t length = end == std::string_view::npos ? input.size() : end + 1;
    parser.take_line(input.substr(0, length));
    input.remove_prefix(length);
  }
  const bool complete = parser.complete();
  const tarlix::http::ResponseHead head = parser.take_head();
  if (complete) require(head.status_code >= 200);
  for (const auto& [name, value] : head.headers.fields()) {
    require(clean(name));
    require(clean(value));
  }
  require(!parser.complete());  // taking the head starts afresh
  return 0;
}
