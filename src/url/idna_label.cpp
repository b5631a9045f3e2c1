#include "url/idna_label.hpp"

#include "url/unicode_data.hpp"

namespace tarlix::url::detail {
namespace {

constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr std::uint8_t kViramaClass = 9;

bool follows_virama(std::u32string_view label, std::size_t at) {
  return at > 0 && properties(label[at - 1]).combining_class == kViramaClass;
}

JoiningType joining_type(char32_t cp) { return properties(cp).joining_type; }

// The joining type of the first code point that is not transparent when
// stepping from `at` by `step` (+1 or -1); NonJoining at either end.
JoiningType next_joining_type(std::u32string_view label, std::size_t at, int step) {
  // In unsigned arithmetic a step of -1 adds SIZE_MAX, which subtracts 1;
  // stepping back past 0 wraps to a huge value, which ends the loop.
  const auto stride = static_cast<std::size_t>(step);
  for (std::size_t i = at + stride; i < label.size(); i += stride) {
    const JoiningType type = joining_type(label[i]);
    if (type != JoiningType::Transparent) return type;
  }
  return JoiningType::NonJoining;
}

bool joins_between(std::u32string_view label, std::size_t at) {
  const JoiningType before = next_joining_type(label, at, -1);
  const JoiningType after = next_joining_type(label, at, +1);
  return (before == JoiningType::LeftJoining || before == JoiningType::DualJoining) &&
         (after == JoiningType::RightJoining || after == JoiningType::DualJoining);
}

BidiClass bidi_class(char32_t cp) { return properties(cp).bidi_class; }

// The classes that labels of either direction may hold besides their
// letters: European digits, separators, neutrals and marks.
bool allowed_in_any_direction(BidiClass c) {
  switch (c) {
    case BidiClass::EuropeanNumber:
    case BidiClass::EuropeanSeparator:
    case BidiClass::CommonSeparator:
    case BidiClass::EuropeanTerminator:
    case BidiClass::OtherNeutral:
    case BidiClass::BoundaryNeutral:
    case BidiClass::NonspacingMark:
      return true;
    default:
      return false;
  }
}

// Right-to-left letters and Arabic digits: what makes a label right-to-left.
bool is_right_to_left_class(BidiClass c) {
  return c == BidiClass::RightToLeft || c == BidiClass::ArabicLetter ||
         c == BidiClass::ArabicNumber;
}

bool allowed_in_right_to_left(BidiClass c) {
  return is_right_to_left_class(c) || allowed_in_any_direction(c);
}

bool allowed_in_left_to_right(BidiClass c) {
  return c == BidiClass::LeftToRight || allowed_in_any_direction(c);
}

}  // namespace

bool is_valid_label(std::u32string_view label) {
  if (label.empty()) return true;
  if (label.starts_with(U"xn--")) return false;
  if (properties(label.front()).is_mark) return false;
  for (char32_t cp : label) {
    const IdnaStatus status = properties(cp).status;
    if (cp == U'.' || (status != IdnaStatus::Valid && status != IdnaStatus::Deviation))
      return false;
  }
  return satisfies_joiner_rules(label);
}

bool satisfies_joiner_rules(std::u32string_view label) {
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] == kZeroWidthJoiner && !follows_virama(label, i)) return false;
    if (label[i] == kZeroWidthNonJoiner && !follows_virama(label, i) && !joins_between(label, i)) {
      return false;
    }
  }
  return true;
}

bool is_right_to_left(std::u32string_view label) {
  for (char32_t cp : label) {
    if (is_right_to_left_class(bidi_class(cp))) return true;
  }
  return false;
}

bool satisfies_bidi_rule(std::u32string_view label) {
  if (label.empty()) return true;
  const BidiClass first = bidi_class(label.front());
  const bool right_to_left = first == BidiClass::RightToLeft || first == BidiClass::ArabicLetter;
  if (!right_to_left && first != BidiClass::LeftToRight) return false;

  bool european_digit = false;
  bool arabic_digit = false;
  BidiClass last = first;  // the last class other than a nonspacing mark
  for (char32_t cp : label) {
    const BidiClass c = bidi_class(cp);
    if (!(right_to_left ? allowed_in_right_to_left(c) : allowed_in_left_to_right(c))) return false;
    european_digit = european_digit || c == BidiClass::EuropeanNumber;
    arabic_digit = arabic_digit || c == BidiClass::ArabicNumber;
    if (c != BidiClass::NonspacingMark) last = c;
  }
  if (right_to_left) {
    return !(european_digit && arabic_digit) &&
           (last == BidiClass::RightToLeft || last == BidiClass::ArabicLetter ||
            last == BidiClass::EuropeanNumber || last == BidiClass::ArabicNumber);
  }
  return last == BidiClass::LeftToRight || last == BidiClass::EuropeanNumber;
}

}  // namespace tarlix::url::detail
