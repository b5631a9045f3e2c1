#include "url/percent_encoding.hpp"

#include <array>

#include "text/ascii.hpp"
#include "url/url.hpp"

namespace tarlix::url::detail {
namespace {

constexpr std::uint8_t bits(EncodeSet set) { return static_cast<std::uint8_t>(set); }

// Every set contains the C0 control set, and Userinfo ⊃ Path ⊃ Query; the
// table spells that out.
constexpr std::array<std::uint8_t, 256> kSets = [] {
  std::array<std::uint8_t, 256> table{};
  constexpr std::uint8_t all = 0x3F;
  for (std::size_t c = 0; c < 0x20; ++c) table[c] = all;
  for (std::size_t c = 0x7F; c < 0x100; ++c) table[c] = all;
  const auto add = [&table](std::string_view chars, std::uint8_t sets) {
    for (char c : chars) table[static_cast<unsigned char>(c)] |= sets;
  };
  const std::uint8_t query_and_up = bits(EncodeSet::Query) | bits(EncodeSet::SpecialQuery) |
                                    bits(EncodeSet::Path) | bits(EncodeSet::Userinfo);
  const std::uint8_t path_and_up = bits(EncodeSet::Path) | bits(EncodeSet::Userinfo);
  add(" \"<>", query_and_up | bits(EncodeSet::Fragment));
  add("#", query_and_up);
  add("'", bits(EncodeSet::SpecialQuery));
  add("`", path_and_up | bits(EncodeSet::Fragment));
  add("?^{}", path_and_up);
  add("/:;=@[\\]|", bits(EncodeSet::Userinfo));
  return table;
}();

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

const std::array<std::uint8_t, 256> kEncodeSetTable = kSets;

void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  if (in_encode_set(byte, set)) {
    const char escaped[3] = {'%', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
    out.append(escaped, 3);
  } else {
    out.push_back(static_cast<char>(byte));
  }
}

void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
  // Copies each run of bytes that stay as they are in one go.
  std::size_t run = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!in_encode_set(byte, set)) continue;
    out.append(bytes.data() + run, i - run);
    append_percent_encoded(out, byte, set);
    run = i + 1;
  }
  out.append(bytes.data() + run, bytes.size() - run);
}

}  // namespace tarlix::url::detail

namespace tarlix::url {

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '%' && i + 2 < input.size() && text::is_ascii_hex_digit(input[i + 1]) &&
        text::is_ascii_hex_digit(input[i + 2])) {
      out.push_back(
          static_cast<char>(text::hex_value(input[i + 1]) * 16 + text::hex_value(input[i + 2])));
      i += 2;
    } else {
      out.push_back(input[i]);
    }
  }
  return out;
}

}  // namespace tarlix::url
