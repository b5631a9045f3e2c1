// The installed logger. init_logging succeeds once per process, so this file
// installs it once (in the first test) and the later tests rely on that.
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "logging/log.hpp"
#include "logging/secrets.hpp"
#include "support/captured_fd.hpp"
#include "support/system.hpp"

namespace tarlix::log {
namespace {

// An argument that counts how often it is formatted.
struct CountsFormatting {
  int* count;
};

}  // namespace
}  // namespace tarlix::log

template <>
struct fmt::formatter<tarlix::log::CountsFormatting> : fmt::formatter<int> {
  auto format(const tarlix::log::CountsFormatting& value, fmt::format_context& ctx) const {
    ++*value.count;
    return fmt::formatter<int>::format(0, ctx);
  }
};

namespace tarlix::log {
namespace {

class LoggerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing_support::set_environment_variable("TARLIX_LOG", "tarlix=debug,quiet=off,bogus=level");
    testing_support::CapturedFd out(1);
    testing_support::CapturedFd err(2);
    init_result_ = new Result<void>(init_logging());
    init_stderr_ = new std::string(err.finish());
    init_stdout_ = new std::string(out.finish());
  }
  static void TearDownTestSuite() {
    delete init_result_;
    delete init_stderr_;
    delete init_stdout_;
  }

  static Result<void>* init_result_;
  static std::string* init_stderr_;
  static std::string* init_stdout_;
};

Result<void>* LoggerTest::init_result_ = nullptr;
std::string* LoggerTest::init_stderr_ = nullptr;
std::string* LoggerTest::init_stdout_ = nullptr;

const std::regex kLine(
    R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[([A-Z]+)\] \[([^\]]+)\] - (.*))");

TEST_F(LoggerTest, InstallsOnceAndWritesTheReadyLine) {
  ASSERT_TRUE(init_result_->ok());
  EXPECT_NE(
      init_stderr_->find("TARLIX_LOG: skipped what could not be understood: \"bogus=level\"\n"),
      std::string::npos);
  std::smatch m;
  std::string ready = init_stderr_->substr(init_stderr_->find("\n") + 1);
  ASSERT_TRUE(std::regex_match(
      ready, m, std::regex(R"(\[[^\]]+\] \[INFO\] \[tarlix\] - ✅ 日志系统初始化完成\n)")))
      << *init_stderr_;
  EXPECT_TRUE(init_stdout_->empty());
}

TEST_F(LoggerTest, SecondInstallationIsRefused) {
  Result<void> again = init_logging();
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().message(), "日志系统初始化失败");
  ASSERT_NE(again.error().cause(), nullptr);
}

TEST_F(LoggerTest, RecordsGoToStandardErrorOnly) {
  testing_support::CapturedFd out(1);
  const std::string err = testing_support::output_of(2, [] {
    info("📌 从命令行获取到目标URL: {}", "https://example.com/");
    debug("✅ URL校验通过: {}", 1);
    warn("⚠️  DNS解析到0个IP地址！");
    error("❌ 执行失败: {}", "x");
  });
  EXPECT_TRUE(out.finish().empty());

  std::vector<std::string> levels;
  std::vector<std::string> messages;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, kLine)) << line;
    EXPECT_EQ(m[2], "tarlix");
    levels.push_back(m[1]);
    messages.push_back(m[3]);
  }
  EXPECT_EQ(levels, (std::vector<std::string>{"INFO", "DEBUG", "WARN", "ERROR"}));
  EXPECT_EQ(messages[0], "📌 从命令行获取到目标URL: https://example.com/");
  EXPECT_EQ(messages[2], "⚠️  DNS解析到0个IP地址！");
}

TEST_F(LoggerTest, OtherComponentsFollowTheirOwnDirectives) {
  const std::string err = testing_support::output_of(2, [] {
    write_record(Level::Info, "quiet::inner", "quiet::inner", "dropped");
    write_record(Level::Debug, "other", "other", "dropped: default is info");
    write_record(Level::Warn, "other", "", "kept");
  });
  std::smatch m;
  ASSERT_TRUE(std::regex_match(err, m, std::regex(R"(\[[^\]]+\] \[WARN\] \[unknown\] - kept\n)")))
      << err;
}

TEST_F(LoggerTest, MessagesAreFormattedOnlyWhenTheLevelIsEnabled) {
  EXPECT_TRUE(level_enabled(Level::Debug));
  EXPECT_FALSE(level_enabled(Level::Trace));
  int formatted = 0;
  testing_support::CapturedFd err(2);
  log_at(Level::Trace, "{}", made(CountsFormatting{&formatted}));
  EXPECT_EQ(formatted, 0);
  log_at(Level::Debug, "{}", made(CountsFormatting{&formatted}));
  EXPECT_EQ(formatted, 1);
}

// Secrets added once stay masked in every record and every text passed
// through mask_secrets, however the text quotes them.
TEST_F(LoggerTest, TheRunsSecretsAreMaskedInEveryRecord) {
  add_secrets({"pa'SECRET", "tab\tSECRET", "pa\"SECRET"});
  add_secret("pw");
  const std::string err = testing_support::output_of(2, [] {
    error("❌ in '{}'", "http://user:pa'SECRET@[::1:3128");
    write_record(Level::Debug, "tarlix::http", "tarlix::http", "proxy tab\\tSECRET refused");
    debug("Url {{ password: {} }}", "\"pa\\\"SECRET\"");
    info("{}", "short http://u:pw@h/ but pwd stays");
  });
  EXPECT_EQ(err.find("SECRET"), std::string::npos) << err;
  EXPECT_NE(err.find("] - ❌ in 'http://user:***@[::1:3128'\n"), std::string::npos) << err;
  EXPECT_NE(err.find("] - proxy *** refused\n"), std::string::npos) << err;
  EXPECT_NE(err.find("] - Url { password: \"***\" }\n"), std::string::npos) << err;
  EXPECT_NE(err.find("] - short http://u:***@h/ but pwd stays\n"), std::string::npos) << err;

  EXPECT_EQ(mask_secrets("Error: 'foo://user:pa'SECRET@h'"), "Error: 'foo://user:***@h'");
}

// A password that occurs in a date, a grade, an address or a file name is
// masked in the texts from outside and never in what the run made.
TEST_F(LoggerTest, ValuesTheRunMadeAreNeverMasked) {
  add_secrets({"2026", "Excellent", "127.0", "webpage"});
  const std::string err = testing_support::output_of(2, [] {
    info("💾 {} at {}, {} from {} ({} bytes)", made(std::string("webpage_20261214_165840.html")),
         made(std::string_view("2026-12-14 16:58:40")), made(std::string_view("Excellent")),
         "http://u:2026@127.0.0.1/webpage?Excellent", 2026);
  });
  EXPECT_NE(err.find("] - 💾 webpage_20261214_165840.html at 2026-12-14 16:58:40, Excellent from "
                     "http://u:***@***.0.1/***?*** (2026 bytes)\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(format_shown("{} {}", made(std::string("127.0.0.1")), "127.0.0.1"),
            "127.0.0.1 ***.0.1");
}

// Whatever a record quotes, its line is one line of UTF-8 without a
// character that a terminal obeys or that reorders what a reader sees.
TEST_F(LoggerTest, ControlsBidiControlsAndIllFormedBytesAreEscapedInEveryRecord) {
  const std::pair<std::string_view, std::string_view> table[] = {
      {"a\x1b[2Jb", "a\\u{1b}[2Jb"},
      {"line\nbreak\r", "line\\nbreak\\r"},
      {"A\x7f"
       "B\xc2\x9b"
       "2JC",
       "A\\u{7f}B\\u{9b}2JC"},
      {"\u202Egnp.exe", "\\u{202e}gnp.exe"},
      {"bad\xff\xfe", "bad\\xff\\xfe"},
      {"\"\xc3\"", "\"\\xc3\""},
  };
  for (const auto& [raw, shown] : table) {
    const std::string err = testing_support::output_of(2, [&] {
      info("{}", raw);
      write_record(Level::Warn, "tarlix::http", "tarlix::http", raw);
    });
    const std::string expected = "] - " + std::string(shown) + "\n";
    std::size_t first = err.find(expected);
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_NE(err.find(expected, first + 1), std::string::npos) << err;
  }
}

TEST_F(LoggerTest, AScopedLoggerTakesTheRecordsOfItsScopeAndGivesThemBack) {
  std::string outer_lines, inner_lines;
  const std::string err = testing_support::output_of(2, [&] {
    {
      ScopedLogger outer("tarlix=warn", [&](std::string_view line) { outer_lines += line; });
      info("outer: below its level");
      warn("outer: kept");
      EXPECT_FALSE(level_enabled(Level::Debug));
      {
        ScopedLogger inner("tarlix=debug", [&](std::string_view line) { inner_lines += line; });
        debug("inner: kept");
      }
      error("outer again");
    }
    debug("installed again");
  });
  EXPECT_TRUE(level_enabled(Level::Debug));
  const std::regex outer_expected(R"(\[[^\]]+\] \[WARN\] \[tarlix\] - outer: kept\n)"
                                  R"(\[[^\]]+\] \[ERROR\] \[tarlix\] - outer again\n)");
  EXPECT_TRUE(std::regex_match(outer_lines, outer_expected)) << outer_lines;
  EXPECT_TRUE(std::regex_match(inner_lines,
                               std::regex(R"(\[[^\]]+\] \[DEBUG\] \[tarlix\] - inner: kept\n)")))
      << inner_lines;
  EXPECT_TRUE(
      std::regex_match(err, std::regex(R"(\[[^\]]+\] \[DEBUG\] \[tarlix\] - installed again\n)")))
      << err;
}

}  // namespace
}  // namespace tarlix::log
