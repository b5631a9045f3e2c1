#include "url/unicode_data.hpp"

#include <algorithm>

#include "url/tables/canonical_composition.hpp"
#include "url/tables/code_point_properties.hpp"
#include "url/tables/idna_mapping.hpp"

namespace tarlix::url::detail {
namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;

// The entry of a table sorted by code point that holds `cp`, or nullptr.
template <typename Table>
const typename Table::value_type* find_code_point(const Table& table, char32_t cp) {
  const auto it =
      std::lower_bound(table.begin(), table.end(), cp,
                       [](const auto& entry, char32_t key) { return entry.code_point < key; });
  return it != table.end() && it->code_point == cp ? &*it : nullptr;
}

}  // namespace

std::string_view unicode_version() { return tables::kUnicodeVersion; }

const CodePointProperties& properties(char32_t cp) {
  using namespace tables;
  if (cp > kLastCodePoint)
    cp = kLastCodePoint;  // a noncharacter: disallowed, like any value beyond
  constexpr unsigned kMiddleBits = kPropertyTopShift - kPropertyLeafBits;
  const unsigned middle_block = kPropertyTop[cp >> kPropertyTopShift];
  const unsigned middle_slot = (cp >> kPropertyLeafBits) & ((1u << kMiddleBits) - 1);
  const unsigned leaf_block = kPropertyMiddle[(middle_block << kMiddleBits) + middle_slot];
  const unsigned leaf_slot = cp & ((1u << kPropertyLeafBits) - 1);
  return kPropertyRecords[kPropertyLeaf[(leaf_block << kPropertyLeafBits) + leaf_slot]];
}

void append_idna_mapping(char32_t cp, std::u32string& out) {
  const IdnaStatus status = properties(cp).status;
  if (status == IdnaStatus::Ignored) return;
  if (status != IdnaStatus::Mapped) {
    out += cp;
    return;
  }
  // The last run that starts at or before `cp`; runs never interleave, so a
  // mapped code point lies in that one.
  const auto& runs = tables::kIdnaMappingRuns;
  const auto after =
      std::upper_bound(runs.begin(), runs.end(), cp,
                       [](char32_t key, const MappingRun& run) { return key < run.first; });
  const MappingRun& run = *(after - 1);
  if (run.text_length == 0) {
    out += static_cast<char32_t>(static_cast<std::int32_t>(cp) + run.value);
  } else {
    out.append(tables::kIdnaMappingText.data() + run.value, run.text_length);
  }
}

std::u32string_view canonical_decomposition(char32_t cp) {
  const CodePointText* entry = find_code_point(tables::kDecompositions, cp);
  if (entry == nullptr) return {};
  return {tables::kDecompositionText.data() + entry->text.offset, entry->text.length};
}

char32_t primary_composite(char32_t first, char32_t second) {
  const auto& pairs = tables::kCompositions;
  const auto it = std::lower_bound(
      pairs.begin(), pairs.end(), std::pair{first, second},
      [](const CompositionPair& pair, const std::pair<char32_t, char32_t>& key) {
        return pair.first != key.first ? pair.first < key.first : pair.second < key.second;
      });
  return it != pairs.end() && it->first == first && it->second == second ? it->composite : 0;
}

}  // namespace tarlix::url::detail
