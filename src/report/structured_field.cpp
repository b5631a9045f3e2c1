#include "report/structured_field.hpp"

#include "text/ascii.hpp"
#include "text/http_syntax.hpp"

namespace tarlix::report {
namespace {

// What a Token continues with: tchar of RFC 9110, ":" and "/".
constexpr text::ByteSet kTokenChars =
    text::kHttpTokenChars.with_range(':', ':').with_range('/', '/');
constexpr text::ByteSet kKeyChars = text::ByteSet("_-.*").with_range('0', '9').with_range('a', 'z');
constexpr text::ByteSet kBase64Chars =
    text::ByteSet("+/=").with_range('0', '9').with_range('A', 'Z').with_range('a', 'z');

// Each method follows the RFC 8941 parsing algorithm of the same name,
// returning false where that algorithm fails; the cursor `pos_` only moves
// forward.
class Parser {
 public:
  explicit Parser(std::string_view input) : input_(input) {}

  bool at_end() const { return pos_ >= input_.size(); }
  int peek() const { return at_end() ? -1 : static_cast<unsigned char>(input_[pos_]); }
  void skip_spaces() {
    while (peek() == ' ') ++pos_;
  }
  void skip_ows() {
    while (peek() == ' ' || peek() == '\t') ++pos_;
  }

  bool dictionary() {
    while (!at_end()) {
      if (!key()) return false;
      if (peek() == '=') {
        ++pos_;
        if (!item_or_inner_list()) return false;
      } else if (!parameters()) {
        return false;
      }
      skip_ows();
      if (at_end()) return true;
      if (peek() != ',') return false;
      ++pos_;
      skip_ows();
      if (at_end()) return false;  // a trailing comma
    }
    return true;
  }

  // The token, when the bare item is one.
  bool item(std::optional<std::string_view>* token = nullptr) {
    const std::size_t start = pos_;
    const bool is_token = text::is_ascii_alpha(peek()) || peek() == '*';
    if (!bare_item()) return false;
    if (token != nullptr && is_token) *token = input_.substr(start, pos_ - start);
    return parameters();
  }

 private:
  bool item_or_inner_list() { return peek() == '(' ? inner_list() : item(); }

  bool inner_list() {
    ++pos_;  // "("
    while (!at_end()) {
      skip_spaces();
      if (peek() == ')') {
        ++pos_;
        return parameters();
      }
      if (!item()) return false;
      if (peek() != ' ' && peek() != ')') return false;
    }
    return false;
  }

  bool parameters() {
    while (peek() == ';') {
      ++pos_;
      skip_spaces();
      if (!key()) return false;
      if (peek() == '=') {
        ++pos_;
        if (!bare_item()) return false;
      }
    }
    return true;
  }

  bool key() {
    if (!text::is_ascii_lower(peek()) && peek() != '*') return false;
    ++pos_;
    while (!at_end() && kKeyChars.contains(input_[pos_])) ++pos_;
    return true;
  }

  bool bare_item() {
    const int c = peek();
    if (c == '-' || text::is_ascii_digit(c)) return number();
    if (c == '"') return string();
    if (text::is_ascii_alpha(c) || c == '*') return token();
    if (c == ':') return byte_sequence();
    if (c == '?') return boolean();
    return false;
  }

  bool number() {
    if (peek() == '-') ++pos_;
    if (!text::is_ascii_digit(peek())) return false;
    std::size_t digits = 0;
    std::size_t point_at = 0;  // digits before the decimal point, once it is seen
    bool decimal = false;
    while (!at_end()) {
      const int c = peek();
      if (text::is_ascii_digit(c)) {
        ++digits;
      } else if (c == '.' && !decimal) {
        if (digits > 12) return false;
        decimal = true;
        point_at = digits;
      } else {
        break;
      }
      ++pos_;
      if (!decimal && digits > 15) return false;
      if (decimal && digits > 15) return false;  // 16 characters with the point
    }
    if (!decimal) return true;
    const std::size_t fraction = digits - point_at;
    return fraction >= 1 && fraction <= 3;
  }

  bool string() {
    ++pos_;  // the opening quote
    while (!at_end()) {
      const char c = input_[pos_++];
      if (c == '\\') {
        if (at_end()) return false;
        const char escaped = input_[pos_++];
        if (escaped != '"' && escaped != '\\') return false;
      } else if (c == '"') {
        return true;
      } else if (c < 0x20 || c > 0x7E) {  // also every byte of 0x80 and above
        return false;
      }
    }
    return false;
  }

  bool token() {
    ++pos_;  // the first character, a letter or "*"
    while (!at_end() && kTokenChars.contains(input_[pos_])) ++pos_;
    return true;
  }

  bool byte_sequence() {
    ++pos_;  // the opening colon
    while (!at_end()) {
      const char c = input_[pos_++];
      if (c == ':') return true;
      if (!kBase64Chars.contains(c)) return false;
    }
    return false;
  }

  bool boolean() {
    ++pos_;  // "?"
    if (peek() != '0' && peek() != '1') return false;
    ++pos_;
    return true;
  }

  std::string_view input_;
  std::size_t pos_ = 0;
};

}  // namespace

bool is_structured_dictionary(std::string_view value) {
  Parser parser(value);
  parser.skip_spaces();
  if (!parser.dictionary()) return false;
  parser.skip_spaces();
  return parser.at_end();
}

std::optional<std::string_view> structured_item_token(std::string_view value) {
  Parser parser(value);
  parser.skip_spaces();
  std::optional<std::string_view> token;
  if (!parser.item(&token)) return std::nullopt;
  parser.skip_spaces();
  if (!parser.at_end()) return std::nullopt;
  return token;
}

}  // namespace tarlix::report
