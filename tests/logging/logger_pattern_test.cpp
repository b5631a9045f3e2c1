// The logger with a message pattern in its filter.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logging/log.hpp"
#include "support/log_capture.hpp"

namespace tarlix::log {
namespace {

using testing_support::capture_log;
using testing_support::messages_of;

TEST(LoggerPatternTest, OnlyMessagesContainingAMatchAreWritten) {
  // Long enough to show the search is not per-character recursion, short
  // enough for the capture helper, which parses lines with std::regex.
  const std::string long_run(4096, 'a');
  auto lines = capture_log("tarlix=debug/(a|b)*c", [&] {
    info("abc");
    info("aaa");
    debug("xbcx");
    warn("{}", long_run);
    warn("{}c", long_run);
    error("❌ 执行失败: 连接建立失败");
    error("❌ 执行失败: c");
    write_record(Level::Info, "other", "other", "c from another target at info");
    write_record(Level::Debug, "other", "other", "c from another target at debug");
  });
  EXPECT_EQ(messages_of(lines),
            (std::vector<std::string>{"abc", "xbcx", long_run + "c", "❌ 执行失败: c",
                                      "c from another target at info"}));
}

}  // namespace
}  // namespace tarlix::log
