// UTS #46 ToASCII on the tables of src/url/unicode_data.hpp, with the
// options of the URL parser: non-transitional processing, CheckBidi and
// CheckJoiners on; CheckHyphens, UseSTD3ASCIIRules, VerifyDnsLength and
// IgnoreInvalidPunycode off.
#include <string>
#include <string_view>

#include "text/utf8.hpp"
#include "url/idna.hpp"
#include "url/idna_label.hpp"
#include "url/nfc.hpp"
#include "url/punycode.hpp"
#include "url/unicode_data.hpp"

namespace tarlix::url::detail {
namespace {

constexpr std::u32string_view kAcePrefix = U"xn--";

bool is_ascii(std::u32string_view text) {
  for (char32_t cp : text) {
    if (cp >= 0x80) return false;
  }
  return true;
}

// Calls `visit(cp)` for each code point of the UTF-8 `text`, with U+FFFD
// for each maximal ill-formed subpart.
template <typename Visit>
void for_each_code_point(std::string_view text, Visit visit) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t available = text.size() - i;
    if (bytes[i] < 0x80) {
      visit(static_cast<char32_t>(bytes[i++]));
    } else if (const std::size_t length = text::utf8_sequence_length(bytes + i, available);
               length > 0) {
      // The lead byte keeps 5, 4 or 3 payload bits for sequences of 2 to 4 bytes.
      char32_t cp = bytes[i] & (0x7F >> length);
      for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (bytes[i + k] & 0x3F);
      visit(cp);
      i += length;
    } else {
      visit(U'\uFFFD');
      i += text::utf8_maximal_subpart_length(bytes + i, available);
    }
  }
}

// Calls `visit(label)` for each label of `domain` (split at '.'; n dots make
// n + 1 labels) until it returns false. Returns whether all returned true.
template <typename Visit>
bool for_each_label(std::u32string_view domain, Visit visit) {
  while (true) {
    const std::size_t dot = domain.find(U'.');
    if (!visit(domain.substr(0, dot))) return false;
    if (dot == std::u32string_view::npos) return true;
    domain.remove_prefix(dot + 1);
  }
}

// The domain after the IDNA mapping: upper-case ASCII letters lowered, the
// rest looked up.
std::u32string map_domain(std::string_view domain) {
  std::u32string mapped;
  mapped.reserve(domain.size() + 4);
  for_each_code_point(domain, [&](char32_t cp) {
    if (cp < 0x80) {
      mapped += (cp >= U'A' && cp <= U'Z') ? cp + (U'a' - U'A') : cp;
    } else {
      append_idna_mapping(cp, mapped);
    }
  });
  return mapped;
}

bool has_ace_label(std::u32string_view domain) {
  return !for_each_label(domain,
                         [](std::u32string_view label) { return !label.starts_with(kAcePrefix); });
}

// Writes `domain` to `out` with each "xn--" label decoded. False when such a
// label is not ASCII, does not decode, decodes to nothing or to ASCII only,
// or decodes to text that is not in NFC.
bool decode_ace_labels(std::u32string_view domain, std::u32string& out) {
  out.reserve(domain.size() + 8);
  return for_each_label(domain, [&](std::u32string_view label) {
    if (label.data() != domain.data()) out += U'.';
    if (!label.starts_with(kAcePrefix)) {
      out += label;
      return true;
    }
    if (!is_ascii(label)) return false;
    const std::size_t start = out.size();
    if (!punycode_decode(label.substr(kAcePrefix.size()), out)) return false;
    const std::u32string_view decoded = std::u32string_view(out).substr(start);
    return !decoded.empty() && !is_ascii(decoded) && is_nfc(decoded);
  });
}

// Appends the ASCII form of the valid domain `unicode` to `ascii`: ASCII
// labels as they are, the others as "xn--" and their Punycode encoding.
bool encode_labels(std::u32string_view unicode, std::string& ascii) {
  ascii.reserve(ascii.size() + unicode.size() * 4 + 8);
  return for_each_label(unicode, [&](std::u32string_view label) {
    if (label.data() != unicode.data()) ascii += '.';
    if (is_ascii(label)) {
      for (char32_t cp : label) ascii += static_cast<char>(cp);
      return true;
    }
    ascii += "xn--";
    return punycode_encode(label, ascii);
  });
}

}  // namespace

bool uts46_to_ascii(std::string_view domain, std::string& ascii) {
  std::u32string mapped = map_domain(domain);
  to_nfc(mapped);

  // Only "xn--" labels differ in their Unicode form; without any, the
  // mapped domain is that form.
  std::u32string decoded;
  std::u32string_view unicode = mapped;
  if (has_ace_label(mapped)) {
    if (!decode_ace_labels(mapped, decoded)) return false;
    unicode = decoded;
  }

  bool right_to_left = false;
  const bool valid = for_each_label(unicode, [&](std::u32string_view label) {
    right_to_left = right_to_left || is_right_to_left(label);
    return is_valid_label(label);
  });
  if (!valid) return false;
  // A domain with right-to-left text must meet the bidi rule in every label.
  if (right_to_left && !for_each_label(unicode, satisfies_bidi_rule)) return false;

  ascii.clear();
  return encode_labels(unicode, ascii);
}

}  // namespace tarlix::url::detail
