// A URL that a test writes out, parsed once for the code under test.
#pragma once

#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "url/url.hpp"

namespace tarlix::testing_support {

/// `text` parsed as an absolute URL. Text that does not parse fails the
/// current test (naming the text and the reason) and gives "about:blank".
inline url::Url parsed_url(std::string_view text) {
  auto parsed = url::parse(text);
  if (!parsed) {
    ADD_FAILURE() << "not a URL: " << text << " (" << url::describe(parsed.error()) << ")";
    return url::parse("about:blank").value();
  }
  return std::move(parsed).value();
}

}  // namespace tarlix::testing_support
