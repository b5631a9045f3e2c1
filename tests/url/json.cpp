#include "json.hpp"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/utf8_text.hpp"

namespace tarlix::url::testing {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Json document() {
    Json value = read_value();
    skip_space();
    if (pos_ != text_.size()) fail("trailing text");
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(pos_));
  }

  void skip_space() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t')) {
      ++pos_;
    }
  }

  char peek() {
    skip_space();
    if (pos_ >= text_.size()) fail("unexpected end");
    return text_[pos_];
  }

  void expect(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) fail("expected " + std::string(word));
    pos_ += word.size();
  }

  Json read_value() {
    Json value;
    switch (peek()) {
      case '{':
        value.kind = Json::Kind::Object;
        ++pos_;
        if (peek() == '}') {
          ++pos_;
          return value;
        }
        while (true) {
          if (peek() != '"') fail("expected a member name");
          std::string key = read_string();
          if (peek() != ':') fail("expected ':'");
          ++pos_;
          value.object.emplace_back(std::move(key), read_value());
          const char next = peek();
          ++pos_;
          if (next == '}') return value;
          if (next != ',') fail("expected ',' or '}'");
        }
      case '[':
        value.kind = Json::Kind::Array;
        ++pos_;
        if (peek() == ']') {
          ++pos_;
          return value;
        }
        while (true) {
          value.array.push_back(read_value());
          const char next = peek();
          ++pos_;
          if (next == ']') return value;
          if (next != ',') fail("expected ',' or ']'");
        }
      case '"':
        value.kind = Json::Kind::String;
        value.string = read_string();
        return value;
      case 't':
        expect("true");
        value.kind = Json::Kind::Boolean;
        value.boolean = true;
        return value;
      case 'f':
        expect("false");
        value.kind = Json::Kind::Boolean;
        return value;
      case 'n':
        expect("null");
        return value;
      default: {
        const char* begin = text_.data() + pos_;
        char* end = nullptr;
        value.kind = Json::Kind::Number;
        value.number = std::strtod(begin, &end);
        if (end == begin) fail("unexpected character");
        pos_ += static_cast<std::size_t>(end - begin);
        return value;
      }
    }
  }

  std::uint32_t read_hex4() {
    if (pos_ + 4 > text_.size()) fail("short \\u escape");
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        fail("bad \\u escape");
      }
    }
    return value;
  }

  std::string read_string() {
    ++pos_;  // opening quote
    std::string out;
    while (true) {
      if (pos_ >= text_.size()) fail("unterminated string");
      const char c = text_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) fail("unterminated escape");
      const char e = text_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t cp = read_hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
            const std::size_t saved = pos_;
            pos_ += 2;
            const std::uint32_t low = read_hex4();
            if (low >= 0xDC00 && low <= 0xDFFF) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              pos_ = saved;  // the second escape stands on its own
            }
          }
          if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
          out += testing_support::utf8(cp);
          break;
        }
        default:
          fail("bad escape");
      }
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

const Json* Json::find(std::string_view key) const {
  for (const auto& [name, value] : object) {
    if (name == key) return &value;
  }
  return nullptr;
}

Json parse_json(std::string_view text) { return Reader(text).document(); }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

}  // namespace tarlix::url::testing
