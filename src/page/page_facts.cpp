#include "page/page_facts.hpp"

#include <algorithm>
#include <cstring>

namespace tarlix::page {

void CoreTagSearch::feed(std::string_view piece) {
  if (all_found() || piece.empty()) return;
  // A tag that spans the seam lies in the tail of the text so far and the
  // first bytes of this piece.
  char seam[2 * kOverlap];
  const std::size_t head = std::min(piece.size(), kOverlap);
  std::memcpy(seam, tail_, tail_size_);
  std::memcpy(seam + tail_size_, piece.data(), head);
  const std::string_view around(seam, tail_size_ + head);
  for (std::size_t i = 0; i < kCoreTags.size(); ++i) {
    if (found_[i]) continue;
    found_[i] = around.find(kCoreTags[i]) != std::string_view::npos ||
                piece.find(kCoreTags[i]) != std::string_view::npos;
  }
  // The new tail: the last kOverlap bytes of the text, this piece included.
  if (piece.size() >= kOverlap) {
    std::memcpy(tail_, piece.data() + piece.size() - kOverlap, kOverlap);
    tail_size_ = kOverlap;
  } else {
    const std::size_t keep = std::min(tail_size_, kOverlap - piece.size());
    std::memmove(tail_, tail_ + tail_size_ - keep, keep);
    std::memcpy(tail_ + keep, piece.data(), piece.size());
    tail_size_ = keep + piece.size();
  }
}

bool CoreTagSearch::all_found() const {
  return std::all_of(found_.begin(), found_.end(), [](bool found) { return found; });
}

}  // namespace tarlix::page
