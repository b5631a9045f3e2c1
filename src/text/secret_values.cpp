#include "text/secret_values.hpp"

#include <algorithm>

namespace tarlix::text {

void SecretValues::add(std::string_view value) {
  if (value.empty() || std::find(values_.begin(), values_.end(), value) != values_.end()) return;
  values_.emplace_back(value);
}

std::string SecretValues::mask(std::string_view text) const {
  if (values_.empty() || text.empty()) return std::string(text);
  // Marks every byte that belongs to a match first, then writes each run of
  // marked bytes as one mask: matches that overlap or touch leave nothing of
  // either secret behind.
  std::vector<bool> secret(text.size(), false);
  bool any = false;
  const auto mark = [&](std::size_t begin, std::size_t size) {
    std::fill_n(secret.begin() + static_cast<std::ptrdiff_t>(begin), size, true);
    any = true;
  };
  for (const std::string& value : values_) {
    if (value.size() >= kMinimumAnywhere) {
      for (std::size_t at = text.find(value); at != std::string_view::npos;
           at = text.find(value, at + 1)) {
        mark(at, value.size());
      }
    } else {
      const std::string as_password = ":" + value + "@";
      for (std::size_t at = text.find(as_password); at != std::string_view::npos;
           at = text.find(as_password, at + 1)) {
        mark(at + 1, value.size());
      }
    }
  }
  if (!any) return std::string(text);

  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (!secret[i]) {
      out += text[i++];
      continue;
    }
    out += kSecretMask;
    while (i < text.size() && secret[i]) ++i;
  }
  return out;
}

}  // namespace tarlix::text
