// What a log line shows for a status code that has no reason phrase. The
// phrases themselves are checked where they are shown: the response line in
// the log and the reason in the JSON document.
#include "records/status_text.hpp"

#include <cstdint>
#include <initializer_list>

#include <gtest/gtest.h>

namespace tarlix {
namespace {

TEST(FormatStatus, CodesWithoutAPhraseGetTheUnknownText) {
  for (std::uint16_t code : std::initializer_list<std::uint16_t>{0, 99, 103, 199, 209, 299, 306,
                                                                 425, 509, 512, 599, 999}) {
    EXPECT_EQ(reason_phrase(code), std::nullopt) << code;
    EXPECT_EQ(format_status(code), std::to_string(code) + " <unknown status code>");
  }
}

}  // namespace
}  // namespace tarlix
