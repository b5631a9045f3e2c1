#include "url/ip_literal.hpp"

#include <cstddef>
#include <utility>

#include "url/ascii.hpp"

namespace tarlix::url::detail {
namespace {

// Values above this are all equally invalid; saturating here keeps a long run
// of digits from overflowing.
constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;

// One part of an IPv4 address: decimal, octal after a leading "0", hex after
// "0x" or "0X". An empty part after the prefix is zero ("0x" reads as 0).
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : input) {
    int digit;
    if (radix == 16 && is_ascii_hex_digit(c)) {
      digit = hex_value(c);
    } else if (radix == 10 && is_ascii_digit(c)) {
      digit = c - '0';
    } else if (radix == 8 && c >= '0' && c <= '7') {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    if (value > kSaturated) value = kSaturated;
  }
  return value;
}

// The address text without a single trailing dot ("1.2.3.4." reads as
// "1.2.3.4"); a lone "." stays.
std::string_view without_trailing_dot(std::string_view input) {
  if (input.size() > 1 && input.back() == '.') input.remove_suffix(1);
  return input;
}

// Reads an IPv6 address: up to eight pieces of one to four hex digits
// separated by ":", at most one "::" standing for a run of zero pieces, and
// optionally an IPv4 address in dotted decimal as the last two pieces.
// `pointer_` is the position of the next byte to read.
class Ipv6Reader {
 public:
  explicit Ipv6Reader(std::string_view input) : input_(input) {}

  std::optional<Ipv6Pieces> read() {
    if (peek() == ':' && !read_leading_compression()) return std::nullopt;
    while (peek() != kEnd) {
      if (piece_index_ == address_.size()) return std::nullopt;
      if (peek() == ':') {
        if (!read_compression()) return std::nullopt;
        continue;
      }
      const std::size_t piece_start = pointer_;
      const std::uint16_t value = read_hex_digits();
      if (peek() == '.') {
        // The digits just read are the first number of an IPv4 address,
        // which must end the input.
        if (pointer_ == piece_start) return std::nullopt;
        pointer_ = piece_start;
        if (!read_ipv4_tail()) return std::nullopt;
        break;
      }
      if (!read_piece_end()) return std::nullopt;
      address_[piece_index_++] = value;
    }
    return place_compressed_run();
  }

 private:
  static constexpr int kEnd = -1;

  // The byte at the pointer, or kEnd.
  int peek() const {
    return pointer_ < input_.size() ? static_cast<unsigned char>(input_[pointer_]) : kEnd;
  }

  // "::" at the start: the run of zero pieces begins at the first piece.
  bool read_leading_compression() {
    if (pointer_ + 1 >= input_.size() || input_[pointer_ + 1] != ':') return false;
    pointer_ += 2;
    ++piece_index_;
    compress_ = piece_index_;
    return true;
  }

  // The second ":" of a "::" after a piece; a second "::" is invalid.
  bool read_compression() {
    if (compress_) return false;
    ++pointer_;
    ++piece_index_;
    compress_ = piece_index_;
    return true;
  }

  // The number that up to four hex digits spell; 0 when there are none.
  std::uint16_t read_hex_digits() {
    unsigned value = 0;
    for (int length = 0; length < 4 && is_ascii_hex_digit(peek()); ++length) {
      value = value * 0x10 + static_cast<unsigned>(hex_value(peek()));
      ++pointer_;
    }
    return static_cast<std::uint16_t>(value);
  }

  // What may follow a piece: the end, or a ":" with more after it.
  bool read_piece_end() {
    if (peek() == kEnd) return true;
    if (peek() != ':') return false;
    ++pointer_;
    return peek() != kEnd;
  }

  // Four dot-separated decimal numbers, the last of the input, as the two
  // pieces at the current index, which must leave room for them.
  bool read_ipv4_tail() {
    if (piece_index_ > address_.size() - 2) return false;
    int numbers_seen = 0;
    while (peek() != kEnd) {
      if (numbers_seen > 0) {
        if (peek() != '.' || numbers_seen == 4) return false;
        ++pointer_;
      }
      const auto number = read_ipv4_number();
      if (!number) return false;
      address_[piece_index_] = static_cast<std::uint16_t>(address_[piece_index_] * 0x100 + *number);
      ++numbers_seen;
      if (numbers_seen == 2 || numbers_seen == 4) ++piece_index_;
    }
    return numbers_seen == 4;
  }

  // One decimal number from 0 to 255 without leading zeros.
  std::optional<int> read_ipv4_number() {
    if (!is_ascii_digit(peek())) return std::nullopt;
    int value = -1;
    while (is_ascii_digit(peek())) {
      const int digit = peek() - '0';
      if (value == 0) return std::nullopt;  // a leading zero
      value = value == -1 ? digit : value * 10 + digit;
      if (value > 255) return std::nullopt;
      ++pointer_;
    }
    return value;
  }

  // Moves the pieces read after "::" to the end of the address, leaving
  // zeros in their place; without "::" there must have been eight pieces.
  std::optional<Ipv6Pieces> place_compressed_run() {
    if (!compress_) {
      if (piece_index_ != address_.size()) return std::nullopt;
      return address_;
    }
    std::size_t swaps = piece_index_ - *compress_;
    std::size_t last = address_.size() - 1;
    while (last != 0 && swaps > 0) {
      std::swap(address_[last], address_[*compress_ + swaps - 1]);
      --last;
      --swaps;
    }
    return address_;
  }

  std::string_view input_;
  std::size_t pointer_ = 0;
  Ipv6Pieces address_{};
  std::size_t piece_index_ = 0;          // the next piece to fill
  std::optional<std::size_t> compress_;  // the piece where the run of zero pieces starts
};

}  // namespace

bool ends_in_a_number(std::string_view domain) {
  if (domain.empty()) return false;
  if (domain.back() == '.') domain.remove_suffix(1);
  const std::size_t dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  if (!last.empty()) {
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && is_ascii_digit(c);
    if (all_digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  input = without_trailing_dot(input);
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = input.find('.', start);
    const std::string_view part =
        input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (count == numbers.size()) return std::nullopt;  // more than four parts
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const std::uint64_t last = numbers[count - 1];
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
  std::uint64_t address = last;
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
  return out;
}

std::optional<Ipv6Pieces> parse_ipv6(std::string_view input) {
  return Ipv6Reader(input).read();
}

std::string serialize_ipv6(const Ipv6Pieces& address) {
  std::string out;
  text::append_ipv6(out, address);
  return out;
}

}  // namespace tarlix::url::detail
