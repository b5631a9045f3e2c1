// Helpers shared by the encoding tests: reading the test data and writing
// expected text independently of the library's own UTF-8 writer.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/utf8_text.hpp"

namespace tarlix::encoding::testing {

inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

/// The contents of tests/data/encoding/<relative>.
inline std::string read_data_file(const std::string& relative) {
  const std::string path = std::string(TARLIX_TEST_DATA_DIR) + "/encoding/" + relative;
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot open " + path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

using testing_support::utf8;

/// Bytes as space-separated hex, for failure messages.
inline std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

/// pointer -> code point of one compact index copy in
/// tests/data/encoding/indexes/ (format in tests/data/encoding/README.md).
inline std::map<std::uint32_t, char32_t> read_index(const std::string& name) {
  std::istringstream lines(read_data_file("indexes/" + name + ".txt"));
  std::map<std::uint32_t, char32_t> index;
  std::string line;
  std::int64_t previous = -1;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::uint32_t gap = 0;
    if (line.starts_with('+')) {
      fields.ignore(1);
      fields >> gap;
    }
    std::uint32_t first = 0;
    std::uint32_t count = 1;
    fields >> std::hex >> first >> std::dec;
    if (!(fields >> count)) count = 1;
    const auto start = static_cast<std::uint32_t>(previous + 1 + gap);
    for (std::uint32_t k = 0; k < count; ++k) index[start + k] = first + k;
    previous = start + count - 1;
  }
  if (index.empty()) throw std::runtime_error("empty index " + name);
  return index;
}

}  // namespace tarlix::encoding::testing
