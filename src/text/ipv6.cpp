#include "text/ipv6.hpp"

#include <cstddef>
#include <utility>

#include "text/ascii.hpp"

namespace tarlix::text {
namespace {

// Reads an IPv6 address as the URL Standard does: up to eight groups of one
// to four hex digits separated by ":", at most one "::" standing for a run of
// zero groups, and optionally an IPv4 address in dotted decimal as the last
// two groups.
// `pointer_` is the position of the next byte to read.
class Ipv6Reader {
 public:
  explicit Ipv6Reader(std::string_view input) : input_(input) {}

  std::optional<Ipv6Groups> read() {
    if (peek() == ':' && !read_leading_compression()) return std::nullopt;
    while (peek() != kEnd) {
      if (group_index_ == address_.size()) return std::nullopt;
      if (peek() == ':') {
        if (!read_compression()) return std::nullopt;
        continue;
      }
      const std::size_t group_start = pointer_;
      const std::uint16_t value = read_hex_digits();
      if (peek() == '.') {
        // The digits just read are the first number of an IPv4 address,
        // which must end the input.
        if (pointer_ == group_start) return std::nullopt;
        pointer_ = group_start;
        if (!read_ipv4_tail()) return std::nullopt;
        break;
      }
      if (!read_group_end()) return std::nullopt;
      address_[group_index_++] = value;
    }
    return place_compressed_run();
  }

 private:
  static constexpr int kEnd = -1;

  // The byte at the pointer, or kEnd.
  int peek() const {
    return pointer_ < input_.size() ? static_cast<unsigned char>(input_[pointer_]) : kEnd;
  }

  // "::" at the start: the run of zero groups begins at the first group.
  bool read_leading_compression() {
    if (pointer_ + 1 >= input_.size() || input_[pointer_ + 1] != ':') return false;
    pointer_ += 2;
    ++group_index_;
    compress_ = group_index_;
    return true;
  }

  // The second ":" of a "::" after a group; a second "::" is invalid.
  bool read_compression() {
    if (compress_) return false;
    ++pointer_;
    ++group_index_;
    compress_ = group_index_;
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

  // What may follow a group: the end, or a ":" with more after it.
  bool read_group_end() {
    if (peek() == kEnd) return true;
    if (peek() != ':') return false;
    ++pointer_;
    return peek() != kEnd;
  }

  // Four dot-separated decimal numbers, the last of the input, as the two
  // groups at the current index, which must leave room for them.
  bool read_ipv4_tail() {
    if (group_index_ > address_.size() - 2) return false;
    int numbers_seen = 0;
    while (peek() != kEnd) {
      if (numbers_seen > 0) {
        if (peek() != '.' || numbers_seen == 4) return false;
        ++pointer_;
      }
      const auto number = read_ipv4_number();
      if (!number) return false;
      address_[group_index_] = static_cast<std::uint16_t>(address_[group_index_] * 0x100 + *number);
      ++numbers_seen;
      if (numbers_seen == 2 || numbers_seen == 4) ++group_index_;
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

  // Moves the groups read after "::" to the end of the address, leaving
  // zeros in their place; without "::" there must have been eight groups.
  std::optional<Ipv6Groups> place_compressed_run() {
    if (!compress_) {
      if (group_index_ != address_.size()) return std::nullopt;
      return address_;
    }
    std::size_t swaps = group_index_ - *compress_;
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
  Ipv6Groups address_{};
  std::size_t group_index_ = 0;          // the next group to fill
  std::optional<std::size_t> compress_;  // the group where the run of zero groups starts
};

}  // namespace

std::optional<Ipv6Groups> parse_ipv6(std::string_view text) { return Ipv6Reader(text).read(); }

void append_ipv6(std::string& out, const Ipv6Groups& groups) {
  // The first longest run of two or more zero groups.
  std::size_t compress = groups.size();
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < groups.size();) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < groups.size() && groups[end] == 0) ++end;
    if (end - i > best_length) {
      best_length = end - i;
      compress = i;
    }
    i = end;
  }

  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (i == compress) {
      out += i == 0 ? "::" : ":";
      i += best_length - 1;
      continue;
    }
    const unsigned group = groups[i];
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (group >> shift) & 0xF;
      if (digit == 0 && leading && shift != 0) continue;
      leading = false;
      out += kHex[digit];
    }
    if (i != groups.size() - 1) out += ':';
  }
}

}  // namespace tarlix::text
