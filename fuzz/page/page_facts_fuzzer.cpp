// libFuzzer target for the page facts' search for the core tags
// (page::CoreTagSearch): arbitrary text fed in pieces of random sizes.
// Besides the sanitizers' checks, the promises of page/page_facts.hpp:
// after each piece the search has found every core tag exactly when the
// text so far contains each of them (a tag may span pieces), and its work
// grows linearly with the text however it is cut.
//
// Input: the first byte picks the piece sizes; the rest is the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../support/work.hpp"
#include "page/page_facts.hpp"

namespace {

using tarlix::fuzz::require;
using tarlix::page::CoreTagSearch;
using tarlix::page::kCoreTags;

// Piece sizes from 0 to a bound that `cut` picks (1-byte pieces for 0).
class PieceSizes {
 public:
  explicit PieceSizes(std::uint8_t cut) : state_(0x9E3779B9u * (cut + 1u)), cut_(cut) {}

  std::size_t next() {
    if (cut_ == 0) return 1;
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    constexpr std::size_t kBounds[] = {2, 5, 9, 300};
    return state_ % (kBounds[cut_ % 4] + 1);
  }

 private:
  std::uint32_t state_;
  std::uint8_t cut_;
};

template <typename Feed>
void for_each_piece(std::string_view text, std::uint8_t cut, Feed feed) {
  PieceSizes sizes(cut);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t size = std::min(sizes.next(), text.size() - at);
    feed(text.substr(at, size), at + size);
    at += size;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t cut = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  // The length of the shortest prefix of `text` that holds every tag.
  std::size_t needed = 0;
  for (const std::string_view tag : kCoreTags) {
    const std::size_t at = text.find(tag);
    needed =
        at == std::string_view::npos ? std::string_view::npos : std::max(needed, at + tag.size());
    if (needed == std::string_view::npos) break;
  }

  CoreTagSearch search;
  require(!search.all_found());
  for_each_piece(text, cut, [&](std::string_view piece, std::size_t fed) {
    search.feed(piece);
    require(search.all_found() == (needed != std::string_view::npos && fed >= needed));
  });

  tarlix::fuzz::require_linear(text, [cut](std::string_view longer) {
    CoreTagSearch again;
    for_each_piece(longer, cut, [&](std::string_view piece, std::size_t) { again.feed(piece); });
  });
  return 0;
}
