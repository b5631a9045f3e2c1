// Secret values (passwords) masked wherever they appear in a text, however
// the text around them quotes them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarlix::text {

/// The text that stands in for a secret.
inline constexpr std::string_view kSecretMask = "***";

/// A set of secret values and the masking of them in free text.
///
/// A value of kMinimumAnywhere bytes or more is replaced wherever it
/// appears. A shorter one would mangle unrelated text ("pw" in "pwd"), so it
/// is replaced only where it stands as a URL's password: between a ":" and
/// an "@". Overlapping or adjacent matches of different values become one
/// mask, so that no piece of a secret is left beside it.
class SecretValues {
 public:
  /// Values shorter than this are masked only as a URL's password.
  static constexpr std::size_t kMinimumAnywhere = 4;

  /// Adds `value` (nothing for an empty one or one already held).
  void add(std::string_view value);

  /// True when no value is held.
  bool empty() const { return values_.empty(); }

  /// `text` with every held value replaced by kSecretMask as described above.
  std::string mask(std::string_view text) const;

 private:
  std::vector<std::string> values_;
};

}  // namespace tarlix::text
