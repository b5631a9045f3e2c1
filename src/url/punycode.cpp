#include "url/punycode.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace tarlix::url::detail {
namespace {

constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 0x80;
constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
constexpr char32_t kDelimiter = U'-';

// The value of a base-36 digit (a-z and A-Z are 0 to 25, 0-9 are 26 to 35),
// or kBase for anything else.
std::uint32_t digit_value(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - U'a';
  if (c >= U'A' && c <= U'Z') return c - U'A';
  if (c >= U'0' && c <= U'9') return c - U'0' + 26;
  return kBase;
}

char digit_char(std::uint32_t digit) {
  return static_cast<char>(digit < 26 ? 'a' + digit : '0' + (digit - 26));
}

// The threshold of the digit at position k of a variable-length number.
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
  if (k <= bias) return kTMin;
  if (k >= bias + kTMax) return kTMax;
  return k - bias;
}

std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

bool is_surrogate(std::uint32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// Adds `value` to `sum`; false when that overflows 32 bits.
bool add_to(std::uint32_t& sum, std::uint32_t value) {
  if (value > kMax - sum) return false;
  sum += value;
  return true;
}

// Working space of 32-bit words: on the stack for the short labels of real
// domains, on the heap beyond.
class Scratch {
 public:
  explicit Scratch(std::size_t size) {
    if (size > stack_.size()) heap_.resize(size);
    words_ = size > stack_.size() ? std::span<std::uint32_t>(heap_) : std::span(stack_).first(size);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::span<std::uint32_t> words() const { return words_; }

 private:
  std::array<std::uint32_t, 256> stack_;
  std::vector<std::uint32_t> heap_;
  std::span<std::uint32_t> words_;
};

// A set of positions in a label that counts its members below a position and
// finds its n-th member, each in O(log size): a Fenwick tree. It keeps both
// directions of Punycode in O(n log n) for labels of any length, where
// scanning or inserting position by position takes O(n²).
class PositionSet {
 public:
  // Over tree.size() - 1 positions, all members or none; `tree` is the
  // working space.
  PositionSet(std::span<std::uint32_t> tree, bool all) : tree_(tree) {
    for (std::size_t i = 1; i < tree_.size(); ++i)
      tree_[i] = all ? static_cast<std::uint32_t>(i & (~i + 1)) : 0;
  }

  void insert(std::size_t position) { update(position, 1); }
  void erase(std::size_t position) { update(position, ~std::uint32_t{0}); }  // adds -1 modulo 2^32

  // The number of members below `end`.
  std::uint32_t count_below(std::size_t end) const {
    std::uint32_t count = 0;
    for (std::size_t i = end; i > 0; i &= i - 1) count += tree_[i];
    return count;
  }

  // The n-th member (from 0); there must be more than n members.
  std::size_t nth(std::uint32_t n) const {
    std::size_t position = 0;
    for (std::size_t step = std::bit_floor(tree_.size() - 1); step > 0; step >>= 1) {
      if (position + step < tree_.size() && tree_[position + step] <= n) {
        position += step;
        n -= tree_[position];
      }
    }
    return position;
  }

 private:
  void update(std::size_t position, std::uint32_t delta) {
    for (std::size_t i = position + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
  }

  std::span<std::uint32_t> tree_;
};

// Appends the digits of the variable-length number `q`.
void append_number(std::uint32_t q, std::uint32_t bias, std::string& out) {
  char digits[16];  // a 32-bit number takes at most 10 digits
  std::size_t count = 0;
  for (std::uint32_t k = kBase;; k += kBase) {
    const std::uint32_t t = threshold(k, bias);
    if (q < t) break;
    digits[count++] = digit_char(t + (q - t) % (kBase - t));
    q = (q - t) / (kBase - t);
  }
  digits[count++] = digit_char(q);
  out.append(digits, count);
}

// Up to this length a label is scanned for the code points below n, which
// costs less than setting up a PositionSet.
constexpr std::size_t kShortLabel = 64;

// Counts the code points below n between two positions by scanning them.
struct ScanningCounter {
  std::u32string_view input;

  std::uint32_t count(std::size_t from, std::size_t to, std::uint32_t n) const {
    std::uint32_t below = 0;
    for (std::size_t at = from; at < to; ++at) below += input[at] < n ? 1u : 0u;
    return below;
  }
  void handled(std::size_t) const {}
};

// Counts them in a PositionSet of the positions handled so far, which are
// those below n.
struct HandledCounter {
  PositionSet& set;

  std::uint32_t count(std::size_t from, std::size_t to, std::uint32_t) const {
    return set.count_below(to) - set.count_below(from);
  }
  void handled(std::size_t at) const { set.insert(at); }
};

// Appends the encoding of the non-basic code points of `input`, whose
// positions `order` lists by code point and then position. Each round
// encodes every occurrence of the next code point n; the step before each
// counts the code points below n passed on the way.
template <typename Counter>
bool encode_extended(std::u32string_view input, std::span<const std::uint32_t> order,
                     const Counter& counter, std::string& out) {
  const auto basic = static_cast<std::uint32_t>(input.size() - order.size());
  std::uint32_t n = kInitialN;
  std::uint32_t delta = 0;
  std::uint32_t bias = kInitialBias;
  std::uint32_t handled = basic;
  for (std::size_t first = 0; first < order.size();) {
    const std::uint32_t m = input[order[first]];
    if (m - n > (kMax - delta) / (handled + 1)) return false;
    delta += (m - n) * (handled + 1);
    n = m;
    std::size_t last = first;
    while (last < order.size() && input[order[last]] == m) ++last;
    std::size_t scanned = 0;  // the positions before this one are counted
    for (std::size_t k = first; k < last; ++k) {
      const std::size_t at = order[k];
      if (!add_to(delta, counter.count(scanned, at, n))) return false;
      append_number(delta, bias, out);
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
      scanned = at + 1;
    }
    if (!add_to(delta, counter.count(scanned, input.size(), n))) return false;
    for (std::size_t k = first; k < last; ++k) counter.handled(order[k]);
    first = last;
    if (!add_to(delta, 1)) return false;
    ++n;
  }
  return true;
}

}  // namespace

bool punycode_decode(std::u32string_view input, std::u32string& out) {
  // The basic code points come before the last delimiter. With none before
  // it, a leading delimiter is read as a digit (and fails as one).
  std::size_t delimiter = input.rfind(kDelimiter);
  if (delimiter == std::u32string_view::npos) delimiter = 0;
  const std::u32string_view basic = input.substr(0, delimiter);
  for (char32_t c : basic) {
    if (c >= 0x80) return false;
  }

  // Each decoded code point and the index it is inserted at, in order; the
  // output is assembled once they are all known.
  Scratch scratch(3 * input.size() + 2);
  const std::span<std::uint32_t> inserted = scratch.words().first(2 * input.size());
  std::size_t count = 0;
  std::uint32_t n = kInitialN;
  std::uint32_t i = 0;
  std::uint32_t bias = kInitialBias;
  for (std::size_t in = delimiter > 0 ? delimiter + 1 : 0; in < input.size();) {
    // One variable-length number: the step to the next insertion.
    const std::uint32_t old_i = i;
    std::uint32_t weight = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (in == input.size()) return false;
      const std::uint32_t digit = digit_value(input[in++]);
      if (digit >= kBase || digit > (kMax - i) / weight) return false;
      i += digit * weight;
      const std::uint32_t t = threshold(k, bias);
      if (digit < t) break;
      if (weight > kMax / (kBase - t)) return false;
      weight *= kBase - t;
    }
    const auto length = static_cast<std::uint32_t>(basic.size() + count + 1);
    bias = adapt(i - old_i, length, old_i == 0);
    if (!add_to(n, i / length)) return false;
    i %= length;
    if (n > 0x10FFFF || is_surrogate(n)) return false;
    inserted[2 * count] = n;
    inserted[2 * count + 1] = i;
    ++count;
    ++i;
  }

  // The last insertion lands at its index among all the output's positions;
  // each earlier one at its index among the positions still free, and the
  // basic code points fill the rest in order.
  const std::size_t total = basic.size() + count;
  const std::size_t start = out.size();
  constexpr char32_t kFree = 0xFFFFFFFF;
  out.resize(start + total, kFree);
  PositionSet free(scratch.words().subspan(2 * input.size(), total + 1), true);
  for (std::size_t k = count; k-- > 0;) {
    const std::size_t position = free.nth(inserted[2 * k + 1]);
    out[start + position] = static_cast<char32_t>(inserted[2 * k]);
    free.erase(position);
  }
  std::size_t next_basic = 0;
  for (std::size_t position = start; position < out.size(); ++position) {
    if (out[position] == kFree) out[position] = basic[next_basic++];
  }
  return true;
}

bool punycode_encode(std::u32string_view input, std::string& out) {
  // The positions of the other code points, ordered by code point and then
  // position: the order in which they are encoded.
  Scratch scratch(2 * input.size() + 1);
  const std::span<std::uint32_t> order = scratch.words().first(input.size());
  std::size_t extended = 0;
  for (std::size_t at = 0; at < input.size(); ++at) {
    if (input[at] < 0x80) {
      out += static_cast<char>(input[at]);
    } else {
      order[extended++] = static_cast<std::uint32_t>(at);
    }
  }
  if (extended < input.size()) out += static_cast<char>(kDelimiter);
  if (extended == 0) return true;
  // Positions come in increasing order, so a stable sort by code point
  // keeps equal code points in position order.
  const auto by_code_point = [&](std::uint32_t a, std::uint32_t b) { return input[a] < input[b]; };
  if (extended <= kShortLabel) {
    for (std::size_t i = 1; i < extended; ++i) {
      const std::uint32_t at = order[i];
      std::size_t j = i;
      for (; j > 0 && by_code_point(at, order[j - 1]); --j) order[j] = order[j - 1];
      order[j] = at;
    }
  } else {
    std::stable_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(extended),
                     by_code_point);
  }
  const std::span<const std::uint32_t> sorted = order.first(extended);
  if (input.size() <= kShortLabel)
    return encode_extended(input, sorted, ScanningCounter{input}, out);
  PositionSet handled(scratch.words().subspan(input.size(), input.size() + 1), false);
  for (std::size_t at = 0; at < input.size(); ++at) {
    if (input[at] < 0x80) handled.insert(at);
  }
  return encode_extended(input, sorted, HandledCounter{handled}, out);
}

}  // namespace tarlix::url::detail
