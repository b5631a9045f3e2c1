#include "common/error.hpp"

#include <gtest/gtest.h>

#include <memory>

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
  EXPECT_EQ(
      render_one_line(Error("无法发送查询", Error("socket", Error("Network is unreachable")))),
      "无法发送查询：socket：Network is unreachable");
}

TEST(ErrorTest, CopiesShareNothingVisible) {
  Error original("top", Error("cause"));
  Error copy = original;
  EXPECT_EQ(render_full(copy), render_full(original));
}

struct Port final : ErrorDetail {
  explicit Port(int value) : number(value) {}
  int number;
};
struct Address final : ErrorDetail {};

TEST(ErrorTest, ADetailIsFoundThroughTheContextsAroundIt) {
  Error error = Error("refused")
                    .with_detail(std::make_shared<Port>(443))
                    .context("could not connect")
                    .context("连接建立失败");
  ASSERT_NE(error.find_detail<Port>(), nullptr);
  EXPECT_EQ(error.find_detail<Port>()->number, 443);
  EXPECT_EQ(error.find_detail<Address>(), nullptr);
  // The messages are untouched by it.
  EXPECT_EQ(render_full(error), "连接建立失败\n\nCaused by:\n    could not connect\n    refused");
}

TEST(ErrorTest, TheDetailNearestTheTopWins) {
  Error error = Error("inner")
                    .with_detail(std::make_shared<Port>(1))
                    .context("outer")
                    .with_detail(std::make_shared<Port>(2));
  EXPECT_EQ(error.find_detail<Port>()->number, 2);
  EXPECT_EQ(error.cause()->find_detail<Port>()->number, 1);
  EXPECT_EQ(Error("plain").find_detail<Port>(), nullptr);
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
