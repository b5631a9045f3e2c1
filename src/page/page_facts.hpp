// Facts about a page gathered from its text as it streams by, so that the
// page never has to be held whole.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tarlix::page {

/// The opening-tag prefixes a page must contain to have its core tags, as
/// plain case-sensitive substrings: "<html", "<head", "<body".
inline constexpr std::array<std::string_view, 3> kCoreTags = {"<html", "<head", "<body"};

/// Looks for every core tag in text that arrives in pieces; a tag may span
/// pieces. Each piece is searched once, plus a few bytes around each seam.
class CoreTagSearch {
 public:
  /// Searches the next piece of the text.
  void feed(std::string_view piece);

  /// True once every core tag has been found.
  bool all_found() const;

 private:
  static constexpr std::size_t kOverlap = 4;  // the longest tag's length minus one

  std::array<bool, kCoreTags.size()> found_{};
  char tail_[kOverlap] = {};  // the last bytes of the text so far
  std::size_t tail_size_ = 0;
};

}  // namespace tarlix::page
