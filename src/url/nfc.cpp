#include "url/nfc.hpp"

#include "url/unicode_data.hpp"

namespace tarlix::url::detail {
namespace {

// Hangul syllables are compositions of a leading consonant (L), a vowel (V)
// and an optional trailing consonant (T), numbered in that order.
constexpr char32_t kSyllableBase = 0xAC00;
constexpr char32_t kLeadingBase = 0x1100;
constexpr char32_t kVowelBase = 0x1161;
constexpr char32_t kTrailingBase = 0x11A7;  // one before the first: T index 0 is "none"
constexpr char32_t kLeadingCount = 19;
constexpr char32_t kVowelCount = 21;
constexpr char32_t kTrailingCount = 28;
constexpr char32_t kSyllablesPerLeading = kVowelCount * kTrailingCount;
constexpr char32_t kSyllableCount = kLeadingCount * kSyllablesPerLeading;

bool is_syllable(char32_t cp) { return cp >= kSyllableBase && cp - kSyllableBase < kSyllableCount; }

std::uint8_t combining_class(char32_t cp) { return properties(cp).combining_class; }

// Yes when `text` is certainly in NFC, No when it is certainly not, Maybe
// when only normalizing it can tell.
NfcQuickCheck quick_check(std::u32string_view text) {
  NfcQuickCheck result = NfcQuickCheck::Yes;
  std::uint8_t last_class = 0;
  for (char32_t cp : text) {
    if (cp < 0x80) {  // ASCII never combines (a stable property of Unicode)
      last_class = 0;
      continue;
    }
    const CodePointProperties& p = properties(cp);
    if (p.combining_class != 0 && last_class > p.combining_class) return NfcQuickCheck::No;
    if (p.nfc_quick_check == NfcQuickCheck::No) return NfcQuickCheck::No;
    if (p.nfc_quick_check == NfcQuickCheck::Maybe) result = NfcQuickCheck::Maybe;
    last_class = p.combining_class;
  }
  return result;
}

void append_decomposition(char32_t cp, std::u32string& out) {
  if (is_syllable(cp)) {
    const char32_t index = cp - kSyllableBase;
    out += kLeadingBase + index / kSyllablesPerLeading;
    out += kVowelBase + index % kSyllablesPerLeading / kTrailingCount;
    if (const char32_t trailing = index % kTrailingCount; trailing != 0)
      out += kTrailingBase + trailing;
  } else if (properties(cp).has_decomposition) {
    out += canonical_decomposition(cp);
  } else {
    out += cp;
  }
}

// Sorts each run of non-starters by combining class, keeping the order of
// equal classes.
void order_marks(std::u32string& text) {
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char32_t cp = text[i];
    const std::uint8_t cp_class = combining_class(cp);
    if (cp_class == 0) continue;
    std::size_t j = i;
    for (; j > 0 && combining_class(text[j - 1]) > cp_class; --j) text[j] = text[j - 1];
    text[j] = cp;
  }
}

char32_t compose_pair(char32_t first, char32_t second) {
  if (first >= kLeadingBase && first - kLeadingBase < kLeadingCount && second >= kVowelBase &&
      second - kVowelBase < kVowelCount) {
    return kSyllableBase +
           ((first - kLeadingBase) * kVowelCount + (second - kVowelBase)) * kTrailingCount;
  }
  if (is_syllable(first) && (first - kSyllableBase) % kTrailingCount == 0 &&
      second > kTrailingBase && second - kTrailingBase < kTrailingCount) {
    return first + (second - kTrailingBase);
  }
  return primary_composite(first, second);
}

// Replaces each starter and the code points after it that are not blocked
// from it by their composite, in place.
void compose(std::u32string& text) {
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t starter = kNone;
  // The combining class of the last code point kept after the starter; -1
  // while the current code point directly follows the starter.
  int last_class = -1;
  std::size_t kept = 0;
  for (const char32_t cp : text) {
    const std::uint8_t cp_class = combining_class(cp);
    const bool blocked = last_class != -1 && last_class >= cp_class;
    if (starter != kNone && !blocked) {
      if (const char32_t composite = compose_pair(text[starter], cp); composite != 0) {
        text[starter] = composite;
        continue;
      }
    }
    if (cp_class == 0) {
      starter = kept;
      last_class = -1;
    } else {
      last_class = cp_class;
    }
    text[kept++] = cp;
  }
  text.resize(kept);
}

}  // namespace

bool is_nfc(std::u32string_view text) {
  switch (quick_check(text)) {
    case NfcQuickCheck::Yes:
      return true;
    case NfcQuickCheck::No:
      return false;
    case NfcQuickCheck::Maybe:
      break;
  }
  std::u32string normalized(text);
  to_nfc(normalized);
  return normalized == text;
}

void to_nfc(std::u32string& text) {
  if (quick_check(text) == NfcQuickCheck::Yes) return;
  std::u32string decomposed;
  decomposed.reserve(text.size() + 8);
  for (char32_t cp : text) append_decomposition(cp, decomposed);
  order_marks(decomposed);
  compose(decomposed);
  text.swap(decomposed);
}

}  // namespace tarlix::url::detail
