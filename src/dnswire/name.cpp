#include "dnswire/name.hpp"

#include "text/ascii.hpp"

namespace tarlix::dnswire {

namespace {

// The offset of each label's length byte in `wire`, the final zero excluded.
std::vector<std::size_t> label_offsets(const std::string& wire) {
  std::vector<std::size_t> offsets;
  for (std::size_t at = 0; at < wire.size() && wire[at] != '\0';
       at += std::size_t{1} + static_cast<unsigned char>(wire[at])) {
    offsets.push_back(at);
  }
  return offsets;
}

// Reads one byte of a label's text at `at`, resolving an escape; advances
// `at`. nullopt for a bad escape.
std::optional<char> read_label_byte(std::string_view text, std::size_t& at) {
  if (text[at] != '\\') return text[at++];
  if (at + 1 >= text.size()) return std::nullopt;
  if (!text::is_ascii_digit(text[at + 1])) {
    at += 2;
    return text[at - 1];
  }
  unsigned value = 0;
  for (std::size_t i = 1; i <= 3; ++i) {
    if (at + i >= text.size() || !text::is_ascii_digit(text[at + i])) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(text[at + i] - '0');
  }
  if (value > 255) return std::nullopt;
  at += 4;
  return static_cast<char>(value);
}

}  // namespace

std::optional<Name> Name::from_text(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text == ".") return Name();
  std::string wire;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length_at = wire.size();
    wire.push_back('\0');
    while (at < text.size() && text[at] != '.') {
      const auto byte = read_label_byte(text, at);
      if (!byte) return std::nullopt;
      wire.push_back(*byte);
    }
    const std::size_t length = wire.size() - length_at - 1;
    if (length == 0 || length > kMaxLabelLength) return std::nullopt;
    wire[length_at] = static_cast<char>(length);
    if (wire.size() + 1 > kMaxNameLength) return std::nullopt;
    if (at < text.size()) ++at;  // the dot; a final one ends the name
  }
  wire.push_back('\0');
  return from_wire(std::move(wire));
}

std::vector<std::string_view> Name::labels() const {
  std::vector<std::string_view> labels;
  for (std::size_t at : label_offsets(wire_)) {
    labels.push_back(std::string_view(wire_).substr(at + 1, static_cast<unsigned char>(wire_[at])));
  }
  return labels;
}

std::size_t Name::label_count() const { return label_offsets(wire_).size(); }

std::string Name::text() const {
  if (is_root()) return ".";
  std::string out;
  for (std::string_view label : labels()) {
    if (!out.empty()) out.push_back('.');
    for (char c : label) {
      const auto byte = static_cast<unsigned char>(c);
      if (c == '.' || c == '\\') {
        out.push_back('\\');
        out.push_back(c);
      } else if (byte < '!' || byte > '~') {
        out.push_back('\\');
        out.push_back(static_cast<char>('0' + byte / 100));
        out.push_back(static_cast<char>('0' + byte / 10 % 10));
        out.push_back(static_cast<char>('0' + byte % 10));
      } else {
        out.push_back(c);
      }
    }
  }
  return out;
}

bool Name::is_within(const Name& zone) const {
  if (zone.wire_.size() > wire_.size()) return false;
  const std::size_t start = wire_.size() - zone.wire_.size();
  if (start != 0 && !zone.is_root()) {
    // The suffix must begin at a label boundary.
    bool boundary = false;
    for (std::size_t at : label_offsets(wire_)) {
      if (at == start) boundary = true;
    }
    if (!boundary) return false;
  }
  return text::ascii_iequals(std::string_view(wire_).substr(start), zone.wire_);
}

Name Name::parent() const {
  if (is_root()) return *this;
  return from_wire(wire_.substr(std::size_t{1} + static_cast<unsigned char>(wire_[0])));
}

// Length bytes are at most 63, below every letter, so the whole wire form
// may be compared with ASCII case folding.
bool operator==(const Name& a, const Name& b) { return text::ascii_iequals(a.wire_, b.wire_); }

}  // namespace tarlix::dnswire
