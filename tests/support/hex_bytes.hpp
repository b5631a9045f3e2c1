// Bytes written out by hand as hexadecimal text, for tests of binary
// formats: hex_bytes("0001 8180") is the four bytes 00 01 81 80. Blanks,
// line breaks and "|" may separate the digits anywhere, to show the fields.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tarlix::testing_support {

inline std::string hex_bytes(std::string_view text) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '|') continue;
    const int value = digit(c);
    if (value < 0) throw std::invalid_argument("not a hexadecimal digit in test bytes");
    if (high < 0) {
      high = value;
    } else {
      out.push_back(static_cast<char>(high << 4 | value));
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument("odd number of hexadecimal digits in test bytes");
  return out;
}

}  // namespace tarlix::testing_support
