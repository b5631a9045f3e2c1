// Helpers shared by the encoding tests: reading the test data, writing
// expected text independently of the library's own UTF-8 writer, and
// feeding a Decoder in chunks.
#pragma once

#include <cstdint>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/decoder.hpp"
#include "support/read_file.hpp"
#include "support/utf8_text.hpp"

namespace tarlix::encoding::testing {

inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

/// The contents of tests/data/encoding/<relative>.
inline std::string read_data_file(const std::string& relative) {
  return testing_support::read_file(std::string(TARLIX_TEST_DATA_DIR) + "/encoding/" + relative);
}

using testing_support::utf8;

/// Bytes as space-separated hex, for failure messages.
inline std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

/// The bytes of `values`, each below 0x100.
inline std::string bytes_of(std::initializer_list<unsigned> values) {
  std::string bytes;
  for (unsigned v : values) bytes += static_cast<char>(v);
  return bytes;
}

/// pointer -> code point of tests/data/encoding/indexes/index-<name>.txt, a
/// copy of the Encoding Standard's index file: '#' comment lines, then one
/// "pointer<TAB>0xCODEPOINT[<TAB>comment]" line per entry.
inline std::map<std::uint32_t, char32_t> read_index(const std::string& name) {
  std::istringstream lines(read_data_file("indexes/index-" + name + ".txt"));
  std::map<std::uint32_t, char32_t> index;
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line.starts_with('#')) continue;
    std::istringstream fields(line);
    std::uint32_t pointer = 0;
    std::string code_point;
    if (!(fields >> pointer >> code_point) || !code_point.starts_with("0x")) {
      throw std::runtime_error("index " + name + ": unreadable line '" + line + "'");
    }
    if (!index
             .emplace(pointer, static_cast<char32_t>(std::stoul(code_point.substr(2), nullptr, 16)))
             .second) {
      throw std::runtime_error("index " + name + ": pointer " + std::to_string(pointer) +
                               " listed twice");
    }
  }
  if (index.empty()) throw std::runtime_error("empty index " + name);
  return index;
}

/// Records what a Decoder writes: the pieces, and their text joined.
class RecordingSink final : public TextSink {
 public:
  void write(std::string_view piece) override {
    pieces.emplace_back(piece);
    views.push_back(piece.data());
    text += piece;
  }

  std::vector<std::string> pieces;
  std::vector<const char*> views;  // where each piece pointed during its call
  std::string text;
};

/// What a Decoder for `fallback` writes when `input` comes in chunks of the
/// sizes in `sizes` (taken in turn, over and over; 0 gives an empty chunk,
/// and at least one size must not be 0), with `had_errors` set to its
/// verdict.
inline std::string decode_in_chunks(std::string_view input, Encoding fallback,
                                    const std::vector<std::size_t>& sizes,
                                    bool* had_errors = nullptr) {
  Decoder decoder(fallback);
  RecordingSink sink;
  std::size_t at = 0;
  for (std::size_t turn = 0; at < input.size(); ++turn) {
    const std::size_t size = std::min(sizes[turn % sizes.size()], input.size() - at);
    decoder.decode(input.substr(at, size), sink);
    at += size;
  }
  decoder.finish(sink);
  if (had_errors) *had_errors = decoder.had_errors();
  return sink.text;
}

/// Decodes `input` in two chunks split at every point, in three chunks
/// split at every pair of points (inputs of up to 24 bytes), and one byte
/// at a time with an empty chunk after each. Returns how the first result
/// that differs from `expected` was split, or "" when none differs.
inline std::string split_mismatch(std::string_view input, Encoding fallback,
                                  std::string_view expected) {
  const std::size_t n = input.size();
  std::vector<std::vector<std::size_t>> splits = {{1, 0}};
  for (std::size_t a = 0; a <= n; ++a) {
    splits.push_back({a, n - a});
    if (n > 24) continue;
    for (std::size_t b = 0; a + b <= n; ++b) splits.push_back({a, b, n - a - b});
  }
  for (const auto& sizes : splits) {
    if (decode_in_chunks(input, fallback, sizes) != expected) {
      std::string how = "chunks of";
      for (const std::size_t size : sizes) how += " " + std::to_string(size);
      return how + " give " + hex(decode_in_chunks(input, fallback, sizes));
    }
  }
  return "";
}

}  // namespace tarlix::encoding::testing
