// The pattern compiler: a recursive-descent parser over the pattern's code
// points that emits Thompson-NFA code as it goes. Each parse step returns
// false after recording the first problem in `error_`. Recursion follows the
// nesting of groups only, which is capped at kMaxGroupDepth.
#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "logging/pattern.hpp"
#include "text/ascii.hpp"

namespace tarlix::log {

namespace {

using detail::CharClass;
using detail::Inst;
using detail::kInvalidUnit;
using detail::Op;
using detail::Program;
using detail::UnitRange;

/// A piece of program; control leaves it by falling off its end.
using Code = std::vector<Inst>;

constexpr UnitRange kDigits[] = {{U'0', U'9'}};
constexpr UnitRange kWordCharacters[] = {{U'0', U'9'}, {U'A', U'Z'}, {U'_', U'_'}, {U'a', U'z'}};
// ECMAScript's WhiteSpace and LineTerminator code points.
constexpr UnitRange kWhiteSpace[] = {
    {0x09, 0x0D},     {0x20, 0x20},     {0xA0, 0xA0},     {0x1680, 0x1680}, {0x2000, 0x200A},
    {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}, {0xFEFF, 0xFEFF}};
// What "." does not match.
constexpr UnitRange kLineBreaks[] = {{U'\n', U'\n'}, {U'\r', U'\r'}, {0x2028, 0x2029}};

constexpr std::size_t kUnbounded = static_cast<std::size_t>(-1);

/// A set of units under construction, from single units, ranges and named
/// sets (each possibly complemented).
class SetBuilder {
 public:
  void add(char32_t first, char32_t last) { ranges_.push_back({first, last}); }

  void add(std::span<const UnitRange> named, bool complemented) {
    if (!complemented) {
      ranges_.insert(ranges_.end(), named.begin(), named.end());
      return;
    }
    char32_t next = 0;
    for (const UnitRange& r : named) {
      if (r.first > next) add(next, r.first - 1);
      next = r.last + 1;
    }
    add(next, kInvalidUnit);
  }

  /// The set, or its complement among all units when `negated`.
  CharClass build(bool negated) && {
    std::sort(ranges_.begin(), ranges_.end(),
              [](const UnitRange& a, const UnitRange& b) { return a.first < b.first; });
    std::vector<UnitRange> merged;
    for (const UnitRange& r : ranges_) {
      if (!merged.empty() && r.first <= merged.back().last + 1) {
        merged.back().last = std::max(merged.back().last, r.last);
      } else {
        merged.push_back(r);
      }
    }
    CharClass out;
    if (negated) {
      SetBuilder complement;
      complement.add(merged, true);
      merged = std::move(complement.ranges_);
    }
    for (const UnitRange& r : merged) {
      for (char32_t u = r.first; u <= r.last && u < 128; ++u)
        out.ascii[u >> 6] |= std::uint64_t{1} << (u & 63);
    }
    out.ranges = std::move(merged);
    return out;
  }

 private:
  std::vector<UnitRange> ranges_;
};

/// The named set of the escape letter `c` (d, w, s), and whether it is the
/// complement (D, W, S); nullopt for any other letter.
std::optional<std::pair<std::span<const UnitRange>, bool>> named_set(char32_t c) {
  switch (c) {
    case U'd':
      return std::pair{std::span<const UnitRange>(kDigits), false};
    case U'D':
      return std::pair{std::span<const UnitRange>(kDigits), true};
    case U'w':
      return std::pair{std::span<const UnitRange>(kWordCharacters), false};
    case U'W':
      return std::pair{std::span<const UnitRange>(kWordCharacters), true};
    case U's':
      return std::pair{std::span<const UnitRange>(kWhiteSpace), false};
    case U'S':
      return std::pair{std::span<const UnitRange>(kWhiteSpace), true};
    default:
      return std::nullopt;
  }
}

/// The control character of the escape letter `c` (t, n, r, f, v).
std::optional<char32_t> control_escape(char32_t c) {
  switch (c) {
    case U't':
      return U'\t';
    case U'n':
      return U'\n';
    case U'r':
      return U'\r';
    case U'f':
      return U'\f';
    case U'v':
      return U'\v';
    default:
      return std::nullopt;
  }
}

// The UTF-8 bytes of `c` (a Unicode scalar value) appended to `out`.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  const int tail = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
  constexpr unsigned char kLeadMarks[] = {0xC0, 0xE0, 0xF0};
  out += static_cast<char>(kLeadMarks[tail - 1] | (c >> (6 * tail)));
  for (int k = tail - 1; k >= 0; --k) out += static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F));
}

/// What one position inside [ ] stands for: a single unit or a named set.
struct SetAtom {
  char32_t unit = 0;
  std::optional<std::pair<std::span<const UnitRange>, bool>> named;
};

class Compiler {
 public:
  explicit Compiler(std::u32string_view pattern) : in_(pattern) {}

  Result<Program> run() && {
    Code code;
    if (!alternation(code, 0)) return Error(error_);
    if (!at_end()) return Error("unbalanced parenthesis");  // a ")" without "("
    if (code.size() + 1 > kMaxInstructions) return Error("pattern too large");
    code.push_back({Op::Match});

    Program program;
    program.anchored_start = code.front().op == Op::AssertStart;
    for (const Inst& inst : code) {
      if (inst.op != Op::Char) break;
      append_utf8(program.literal_prefix, static_cast<char32_t>(inst.arg));
    }
    program.code = std::move(code);
    program.classes = std::move(classes_);
    return program;
  }

 private:
  bool at_end() const { return at_ == in_.size(); }
  char32_t peek() const { return in_[at_]; }
  bool next_is(char32_t c) const { return !at_end() && peek() == c; }
  bool fail(const char* message) {
    error_ = message;
    return false;
  }

  // Appends `piece` to `out` unless the result would be too large.
  bool append(Code& out, const Code& piece) {
    if (out.size() + piece.size() >= kMaxInstructions) return fail("pattern too large");
    out.insert(out.end(), piece.begin(), piece.end());
    return true;
  }

  // alternation := sequence ("|" sequence)*
  bool alternation(Code& out, std::size_t depth) {
    std::vector<Code> choices(1);
    std::size_t total = 0;
    while (true) {
      if (!sequence(choices.back(), depth)) return false;
      total += choices.back().size();
      if (!next_is(U'|')) break;
      ++at_;
      total += 2;  // the Split before this choice and the Jump after it
      if (total >= kMaxInstructions) return fail("pattern too large");
      choices.emplace_back();
    }
    if (total >= kMaxInstructions) return fail("pattern too large");
    // Each choice but the last: Split(this choice, the next Split), the
    // choice, then a Jump to the end, patched once the end is known.
    std::vector<std::size_t> jumps;
    for (std::size_t i = 0; i < choices.size(); ++i) {
      const Code& choice = choices[i];
      const bool last = i + 1 == choices.size();
      if (!last) out.push_back({Op::Split, 1, static_cast<std::int32_t>(choice.size()) + 2});
      out.insert(out.end(), choice.begin(), choice.end());
      if (!last) {
        jumps.push_back(out.size());
        out.push_back({Op::Jump});
      }
    }
    for (std::size_t at : jumps) out[at].arg = static_cast<std::int32_t>(out.size() - at);
    return true;
  }

  // sequence := (atom quantifier?)*, up to "|", ")" or the end
  bool sequence(Code& out, std::size_t depth) {
    while (!at_end() && peek() != U'|' && peek() != U')') {
      Code piece;
      bool repeatable = true;
      if (!atom(piece, depth, repeatable)) return false;
      if (!at_end() && is_quantifier_start(peek())) {
        if (!repeatable) return fail("nothing to repeat");
        std::size_t min = 0, max = 0;
        if (!quantifier(min, max)) return false;
        if (next_is(U'?')) ++at_;  // lazy: the same to a search for any match
        if (!at_end() && is_quantifier_start(peek())) return fail("nothing to repeat");
        if (!repeat(piece, min, max)) return false;
      }
      if (!append(out, piece)) return false;
    }
    return true;
  }

  static bool is_quantifier_start(char32_t c) {
    return c == U'*' || c == U'+' || c == U'?' || c == U'{';
  }

  bool atom(Code& out, std::size_t depth, bool& repeatable) {
    const char32_t c = in_[at_++];
    switch (c) {
      case U'^':
        repeatable = false;
        out.push_back({Op::AssertStart});
        return true;
      case U'$':
        repeatable = false;
        out.push_back({Op::AssertEnd});
        return true;
      case U'.': {
        SetBuilder set;
        set.add(kLineBreaks, true);
        return emit_set(out, std::move(set).build(false));
      }
      case U'(':
        return group(out, depth);
      case U'[':
        return bracket(out);
      case U'\\':
        return escape(out);
      case U'*':
      case U'+':
      case U'?':
        return fail("nothing to repeat");
      case U']':
      case U'{':
      case U'}':
        return fail("unescaped ], { or }");
      default:
        out.push_back({Op::Char, static_cast<std::int32_t>(c)});
        return true;
    }
  }

  // After "(": "?:" or nothing, an alternation, then ")".
  bool group(Code& out, std::size_t depth) {
    if (depth + 1 > kMaxGroupDepth) return fail("groups nested too deeply");
    if (next_is(U'?')) {
      ++at_;
      if (!next_is(U':')) return fail("unsupported group");
      ++at_;
    }
    if (!alternation(out, depth + 1)) return false;
    if (!next_is(U')')) return fail("unbalanced parenthesis");
    ++at_;
    return true;
  }

  // After "\" outside a set.
  bool escape(Code& out) {
    if (at_end()) return fail("unsupported escape");
    const char32_t c = in_[at_++];
    if (auto named = named_set(c)) {
      SetBuilder set;
      set.add(named->first, named->second);
      return emit_set(out, std::move(set).build(false));
    }
    if (auto control = control_escape(c)) {
      out.push_back({Op::Char, static_cast<std::int32_t>(*control)});
      return true;
    }
    if (text::is_ascii_alphanumeric(static_cast<int>(c))) return fail("unsupported escape");
    out.push_back({Op::Char, static_cast<std::int32_t>(c)});
    return true;
  }

  // After "[": the members up to "]".
  bool bracket(Code& out) {
    const bool negated = next_is(U'^');
    if (negated) ++at_;
    SetBuilder set;
    while (true) {
      if (at_end()) return fail("unterminated set");
      if (peek() == U']') {
        ++at_;
        break;
      }
      SetAtom first;
      if (!set_atom(first)) return false;
      const bool range = next_is(U'-') && at_ + 1 < in_.size() && in_[at_ + 1] != U']';
      if (!range) {
        if (first.named) {
          set.add(first.named->first, first.named->second);
        } else {
          set.add(first.unit, first.unit);
        }
        continue;
      }
      ++at_;  // "-"
      SetAtom last;
      if (!set_atom(last)) return false;
      if (first.named || last.named) return fail("range with a class escape");
      if (first.unit > last.unit) return fail("range out of order");
      set.add(first.unit, last.unit);
    }
    return emit_set(out, std::move(set).build(negated));
  }

  // One member inside [ ]: a unit, an escaped unit or a named set.
  bool set_atom(SetAtom& atom) {
    if (at_end()) return fail("unterminated set");
    const char32_t c = in_[at_++];
    if (c != U'\\') {
      atom.unit = c;
      return true;
    }
    if (at_end()) return fail("unterminated set");
    const char32_t e = in_[at_++];
    if ((atom.named = named_set(e))) return true;
    if (auto control = control_escape(e)) {
      atom.unit = *control;
      return true;
    }
    if (text::is_ascii_alphanumeric(static_cast<int>(e))) return fail("unsupported escape");
    atom.unit = e;
    return true;
  }

  // A set of one unit becomes a plain Char.
  bool emit_set(Code& out, CharClass set) {
    if (set.ranges.size() == 1 && set.ranges[0].first == set.ranges[0].last &&
        set.ranges[0].first != kInvalidUnit) {
      out.push_back({Op::Char, static_cast<std::int32_t>(set.ranges[0].first)});
      return true;
    }
    out.push_back({Op::Class, static_cast<std::int32_t>(classes_.size())});
    classes_.push_back(std::move(set));
    return true;
  }

  // "*", "+", "?" or "{n}", "{n,}", "{n,m}"; max is kUnbounded for no limit.
  bool quantifier(std::size_t& min, std::size_t& max) {
    const char32_t c = in_[at_++];
    if (c == U'*') {
      min = 0, max = kUnbounded;
      return true;
    }
    if (c == U'+') {
      min = 1, max = kUnbounded;
      return true;
    }
    if (c == U'?') {
      min = 0, max = 1;
      return true;
    }
    if (!count(min)) return false;
    max = min;
    if (next_is(U',')) {
      ++at_;
      max = kUnbounded;
      if (!next_is(U'}') && !count(max)) return false;
    }
    if (!next_is(U'}')) return fail("malformed repetition count");
    ++at_;
    if (max < min) return fail("repetition count out of order");
    return true;
  }

  // Decimal digits, at least one, up to kMaxRepeatCount.
  bool count(std::size_t& value) {
    if (at_end() || peek() < U'0' || peek() > U'9') return fail("malformed repetition count");
    value = 0;
    while (!at_end() && peek() >= U'0' && peek() <= U'9') {
      value = value * 10 + (peek() - U'0');
      if (value > kMaxRepeatCount) return fail("repetition count too large");
      ++at_;
    }
    return true;
  }

  // Replaces `piece` by its repetition: min copies, then either a loop (no
  // limit) or max - min copies that may each be skipped to the end.
  bool repeat(Code& piece, std::size_t min, std::size_t max) {
    const std::size_t len = piece.size();
    std::size_t total = 0;
    if (max == kUnbounded) {
      total = min == 0 ? len + 2 : min * len + 1;
    } else {
      total = min * len + (max - min) * (len + 1);
    }
    if (total >= kMaxInstructions) return fail("pattern too large");

    Code out;
    out.reserve(total);
    const auto size = static_cast<std::int32_t>(len);
    const std::size_t fixed = max == kUnbounded && min > 0 ? min - 1 : min;
    for (std::size_t i = 0; i < fixed; ++i) out.insert(out.end(), piece.begin(), piece.end());
    if (max == kUnbounded && min == 0) {
      out.push_back({Op::Split, 1, size + 2});
      out.insert(out.end(), piece.begin(), piece.end());
      out.push_back({Op::Jump, -(size + 1)});
    } else if (max == kUnbounded) {
      out.insert(out.end(), piece.begin(), piece.end());
      out.push_back({Op::Split, -size, 1});
    } else {
      for (std::size_t i = min; i < max; ++i) {
        const auto rest = static_cast<std::int32_t>((max - i) * (len + 1));
        out.push_back({Op::Split, 1, rest});
        out.insert(out.end(), piece.begin(), piece.end());
      }
    }
    piece = std::move(out);
    return true;
  }

  std::u32string_view in_;
  std::size_t at_ = 0;
  const char* error_ = "";
  std::vector<CharClass> classes_;
};

}  // namespace

Result<Pattern> compile_pattern(std::string_view text) {
  std::u32string units;
  for (std::size_t at = 0; at < text.size();) {
    const detail::Unit unit = detail::read_unit(text, at);
    if (unit.value == kInvalidUnit) return Error("not well-formed UTF-8");
    units += unit.value;
    at += unit.length;
  }
  Result<Program> program = Compiler(units).run();
  if (!program) return std::move(program).error();
  return Pattern(std::move(program).value());
}

}  // namespace tarlix::log
