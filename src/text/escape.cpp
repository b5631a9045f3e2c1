#include "text/escape.hpp"

#include "text/utf8.hpp"

namespace tarlix::text {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_code_escape(std::string& out, char32_t code) {
  switch (code) {
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      break;
  }
  out += "\\u{";
  bool started = false;
  for (int shift = 20; shift >= 0; shift -= 4) {
    const unsigned digit = (code >> shift) & 0xF;
    if (digit == 0 && !started && shift != 0) continue;
    started = true;
    out += kHex[digit];
  }
  out += '}';
}

void append_byte_escape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// The code point of the well-formed sequence of `length` bytes at `p`.
char32_t decode(const unsigned char* p, std::size_t length) {
  if (length == 2) return (char32_t{p[0] & 0x1Fu} << 6) | (p[1] & 0x3Fu);
  if (length == 3)
    return (char32_t{p[0] & 0x0Fu} << 12) | (char32_t{p[1] & 0x3Fu} << 6) | (p[2] & 0x3Fu);
  return (char32_t{p[0] & 0x07u} << 18) | (char32_t{p[1] & 0x3Fu} << 12) |
         (char32_t{p[2] & 0x3Fu} << 6) | (p[3] & 0x3Fu);
}

}  // namespace

void append_escaped(std::string& out, std::string_view text, Quoting quoting) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size;) {
    const unsigned char c = bytes[i];
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7F) {
        append_code_escape(out, c);
      } else {
        if (quoting == Quoting::DoubleQuote && (c == '"' || c == '\\')) out += '\\';
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    const std::size_t length = utf8_sequence_length(bytes + i, size - i);
    if (length == 0) {
      append_byte_escape(out, c);
      ++i;
      continue;
    }
    const char32_t code = decode(bytes + i, length);
    if (code >= 0x80 && (code <= 0x9F || is_bidi_control(code))) {
      append_code_escape(out, code);
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
}

std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_escaped(out, text);
  return out;
}

}  // namespace tarlix::text
