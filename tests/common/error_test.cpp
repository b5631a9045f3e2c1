#include "common/error.hpp"

#include <gtest/gtest.h>

#include "common/result.hpp"

namespace tarlix {
namespace {

TEST(ErrorTest, WithoutCauseRendersTheMessageAlone) {
  Error error("参数错误！");
  EXPECT_EQ(error.message(), "参数错误！");
  EXPECT_EQ(error.cause(), nullptr);
  EXPECT_EQ(render_full(error), "参数错误！");
}

TEST(ErrorTest, ContextMakesTheOldErrorTheCause) {
  Error error = Error("relative URL without a base").context("URL格式非法！当前输入：abc");
  EXPECT_EQ(error.message(), "URL格式非法！当前输入：abc");
  ASSERT_NE(error.cause(), nullptr);
  EXPECT_EQ(render_full(error),
            "URL格式非法！当前输入：abc\n\nCaused by:\n    relative URL without a base");
}

TEST(ErrorTest, MultiLineCauseContinuesWithFourBlanks) {
  Error error("top", Error("line one\nline two"));
  EXPECT_EQ(render_full(error), "top\n\nCaused by:\n    line one\n    line two");
}

TEST(ErrorTest, DeeperCausesFollowOnTheirOwnLines) {
  Error error("top", Error("middle", Error("root")));
  EXPECT_EQ(render_full(error), "top\n\nCaused by:\n    middle\n    root");
}

TEST(ErrorTest, OneLineRenderingJoinsTheCausesWithFullWidthColons) {
  EXPECT_EQ(render_one_line(Error("应答超时")), "应答超时");
  EXPECT_EQ(render_one_line(Error("无法发送查询", Error("socket", Error("Network is unreachable")))),
            "无法发送查询：socket：Network is unreachable");
}

TEST(ErrorTest, CopiesShareNothingVisible) {
  Error original("top", Error("cause"));
  Error copy = original;
  EXPECT_EQ(render_full(copy), render_full(original));
}

TEST(ResultTest, HoldsEitherValueOrError) {
  Result<int> good = 7;
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(good.value(), 7);

  Result<int> bad = Error("nope");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "nope");

  Result<void> done;
  EXPECT_TRUE(done.ok());
  Result<void> failed = Error("failed");
  EXPECT_EQ(failed.error().message(), "failed");
}

}  // namespace
}  // namespace tarlix
