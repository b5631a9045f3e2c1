#include "text/utf8.hpp"

#include "text/ascii.hpp"

namespace tarlix::text {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::size_t utf8_maximal_subpart_length(const unsigned char* p, std::size_t available) {
  using namespace detail;
  const unsigned char lead = p[0];
  const std::size_t more = utf8_continuation_count(lead);
  if (more == 0) return 1;
  std::size_t length = 1;
  while (length <= more && length < available) {
    const unsigned char byte = p[length];
    const bool fits =
        length == 1 ? byte >= utf8_second_byte_low(lead) && byte <= utf8_second_byte_high(lead)
                    : is_utf8_continuation(byte);
    if (!fits) break;
    ++length;
  }
  return length;
}

std::size_t valid_utf8_prefix_length(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    if (bytes[i] < 0x80) {
      i += ascii_prefix_length(bytes + i, size - i);
      continue;
    }
    // A run of multi-byte sequences, as in CJK text, without going back to
    // the ASCII scan between them.
    do {
      // Most CJK characters have a lead byte E1..EC or EE..EF, whose second
      // byte may be any continuation byte: two masked compares suffice.
      const unsigned char lead = bytes[i];
      if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && size - i >= 3 &&
          (bytes[i + 1] & 0xC0) == 0x80 && (bytes[i + 2] & 0xC0) == 0x80) {
        i += 3;
        continue;
      }
      const std::size_t length = utf8_sequence_length(bytes + i, size - i);
      if (length == 0) return i;
      i += length;
    } while (i < size && bytes[i] >= 0x80);
  }
  return size;
}

bool is_valid_utf8(std::string_view text) { return valid_utf8_prefix_length(text) == text.size(); }

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  // A character is at most four bytes: look back at most three for its lead.
  for (std::size_t back = 0; back < 4 && back <= max_bytes; ++back) {
    const std::size_t start = max_bytes - back;
    if (!detail::is_utf8_continuation(bytes[start])) {
      if (bytes[start] < 0x80) return text.substr(0, max_bytes);
      const std::size_t length = utf8_sequence_length(bytes + start, text.size() - start);
      return text.substr(0, length > back ? start : max_bytes);
    }
  }
  return text.substr(0, max_bytes);
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  for (;;) {
    const std::size_t valid = valid_utf8_prefix_length(text);
    out.append(text.substr(0, valid));
    text.remove_prefix(valid);
    if (text.empty()) return out;
    out.append(kReplacement);
    text.remove_prefix(utf8_maximal_subpart_length(
        reinterpret_cast<const unsigned char*>(text.data()), text.size()));
  }
}

}  // namespace tarlix::text
