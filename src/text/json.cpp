#include "text/json.hpp"

#include "text/escape.hpp"
#include "text/utf8.hpp"

namespace tarlix::text {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_unicode_escape(std::string& out, unsigned code) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
}

// The code point of a well-formed three-byte sequence.
unsigned three_byte_code(std::string_view sequence) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(sequence[i]) & 0x3Fu; };
  return ((static_cast<unsigned char>(sequence[0]) & 0x0Fu) << 12) | (byte(1) << 6) | byte(2);
}

}  // namespace

void append_json_string(std::string& out, std::string_view value) {
  // Holds the repaired copy so that `value` can view it. Repairing first lets the byte tests below
  // rely on every lead byte being followed by its continuation bytes.
  std::string repaired;
  if (!is_valid_utf8(value)) {
    repaired = to_valid_utf8(value);
    value = repaired;
  }
  out += '"';
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\b':
        out += "\\b";
        continue;
      case '\f':
        out += "\\f";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    if (byte < 0x20 || byte == 0x7F) {
      append_unicode_escape(out, byte);
    } else if (byte == 0xC2 && static_cast<unsigned char>(value[i + 1]) <= 0x9F) {
      // A C1 control, U+0080..U+009F (the text is well-formed here, so a
      // continuation byte follows).
      append_unicode_escape(out, static_cast<unsigned char>(value[++i]));
    } else if (byte == 0xE2 && i + 2 < value.size() &&
               is_bidi_control(three_byte_code(value.substr(i, 3)))) {
      // E2 80 AE gives 2 << 12 | 0 << 6 | 0x2E = 0x202E. Adding 2 here and 1 in the loop skips all
      // three bytes.
      append_unicode_escape(out, three_byte_code(value.substr(i, 3)));
      i += 2;
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace tarlix::text
