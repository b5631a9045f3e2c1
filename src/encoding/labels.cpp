// Encoding names and the label lookup.
#include <algorithm>
#include <array>

#include "encoding/encoding.hpp"
#include "encoding/tables/label_table.hpp"
#include "text/ascii.hpp"

namespace tarlix::encoding {
namespace {

constexpr bool names_follow_enumerators() {
  for (std::size_t i = 0; i < tables::kEncodingNames.size(); ++i) {
    if (static_cast<std::size_t>(tables::kEncodingNames[i].encoding) != i) return false;
  }
  return tables::kEncodingNames.back().encoding == Encoding::XUserDefined;
}
static_assert(names_follow_enumerators(),
              "the name table must list the encodings in enumerator order");

constexpr bool labels_sorted() {
  for (std::size_t i = 1; i < tables::kLabels.size(); ++i) {
    if (!(tables::kLabels[i - 1].label < tables::kLabels[i].label)) return false;
  }
  return true;
}
static_assert(labels_sorted(), "the label table must be sorted for binary search");

}  // namespace

std::string_view name(Encoding encoding) {
  return tables::kEncodingNames[static_cast<std::size_t>(encoding)].name;
}

std::optional<Encoding> encoding_for_label(std::string_view label) {
  label = text::trim(label, text::kAsciiWhitespace);
  if (label.size() > tables::kLongestLabel) return std::nullopt;

  std::array<char, tables::kLongestLabel> lower{};
  std::transform(label.begin(), label.end(), lower.begin(), text::ascii_lower);
  const std::string_view key(lower.data(), label.size());

  const auto& labels = tables::kLabels;
  const auto found = std::lower_bound(
      labels.begin(), labels.end(), key,
      [](const tables::LabelEntry& entry, std::string_view k) { return entry.label < k; });
  if (found == labels.end() || found->label != key) return std::nullopt;
  return found->encoding;
}

}  // namespace tarlix::encoding
