// Reading the URL argument and validating it: the exact messages of every
// refusal, the normalized URL of every acceptance, and the log lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/target.hpp"
#include "common/error.hpp"
#include "logging/log.hpp"
#include "support/captured_fd.hpp"
#include "support/system.hpp"

namespace tarlix::cli {
namespace {

constexpr std::string_view kFormatPrefix =
    "URL格式非法！示例合法URL：https://www.example.com/，当前输入：";

// Installs the logger once, with the program's debug lines enabled, so that
// the tests can read what validation logs.
class TargetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const bool installed = [] {
      testing_support::set_environment_variable("TARLIX_LOG", "tarlix=debug");
      bool ok = false;
      (void)testing_support::output_of(2, [&] { ok = log::init_logging().ok(); });
      return ok;
    }();
    ASSERT_TRUE(installed);
  }

  static std::string logged_by(const std::function<void()>& action) {
    return testing_support::output_of(2, action);
  }
};

TEST_F(TargetTest, ReadTargetUrlTakesTheOnlyArgumentAsTyped) {
  const std::string_view table[] = {"https://www.example.com/", "  HTTP://Example.COM  ", "--", "",
                                    "例子.测试"};
  for (std::string_view argument : table) {
    std::string result;
    const std::string log =
        logged_by([&] { result = read_target_url(CommandLine{.url = std::string(argument)}); });
    EXPECT_EQ(result, argument);
    EXPECT_NE(
        log.find("] [INFO] [tarlix] - 📌 从命令行获取到目标URL: " + std::string(argument) + "\n"),
        std::string::npos)
        << log;
  }
}

struct Refusal {
  std::string_view input;
  std::string message;
  std::optional<std::string_view> cause;
};

TEST_F(TargetTest, ValidateUrlRefusesWithTheExactMessageAndCause) {
  const std::string prefix(kFormatPrefix);
  const Refusal table[] = {
      {"", prefix, "relative URL without a base"},
      {"   ", prefix + "   ", "relative URL without a base"},
      {"www.example.com", prefix + "www.example.com", "relative URL without a base"},
      {"/index.html", prefix + "/index.html", "relative URL without a base"},
      {"http://", prefix + "http://", "empty host"},
      {"https://?q", prefix + "https://?q", "empty host"},
      {"http://exa mple.com/", prefix + "http://exa mple.com/", "invalid domain character"},
      {"http://exa<mple.com/", prefix + "http://exa<mple.com/", "invalid domain character"},
      {"http://%zz.com/", prefix + "http://%zz.com/", "invalid domain character"},
      {"http://exa\x01mple.com/", prefix + "http://exa\\u{1}mple.com/", "invalid domain character"},
      {"http://xn--tešla.com/", prefix + "http://xn--tešla.com/",
       "invalid international domain name"},
      {"http://a\xE2\x80\x8D"
       "b.com/",
       prefix + "http://a\xE2\x80\x8D"
                "b.com/",
       "invalid international domain name"},
      {"http://example.com:65536/", prefix + "http://example.com:65536/", "invalid port number"},
      {"http://example.com:99999999999999999999/",
       prefix + "http://example.com:99999999999999999999/", "invalid port number"},
      {"http://example.com:http/", prefix + "http://example.com:http/", "invalid port number"},
      {"http://1.2.3.256/", prefix + "http://1.2.3.256/", "invalid IPv4 address"},
      {"http://999.1/", prefix + "http://999.1/", "invalid IPv4 address"},
      {"http://[::1/", prefix + "http://[::1/", "invalid IPv6 address"},
      {"http://[::1]x/", prefix + "http://[::1]x/", "invalid IPv6 address"},
      {"http://[g::1]/", prefix + "http://[g::1]/", "invalid IPv6 address"},
      {"sc://a b/", prefix + "sc://a b/", "invalid host character"},
      {"ftp://example.com/", "仅支持http/https协议！当前URL协议：ftp", std::nullopt},
      {"FILE:///etc/passwd", "仅支持http/https协议！当前URL协议：file", std::nullopt},
      {"mailto:someone@example.com", "仅支持http/https协议！当前URL协议：mailto", std::nullopt},
      {"javascript:alert(1)", "仅支持http/https协议！当前URL协议：javascript", std::nullopt},
      {"example.com:8080", "仅支持http/https协议！当前URL协议：example.com", std::nullopt},
      {"https://user:secret@exa mple.com/", prefix + "https://user:***@exa mple.com/",
       "invalid domain character"},
  };
  for (const Refusal& want : table) {
    std::optional<Result<url::Url>> result;
    const std::string log =
        logged_by([&] { result.emplace(validate_url(std::string(want.input))); });
    ASSERT_FALSE(result->ok()) << want.input;
    const Error& error = result->error();
    EXPECT_EQ(error.message(), want.message);
    if (want.cause) {
      ASSERT_NE(error.cause(), nullptr) << want.input;
      EXPECT_EQ(error.cause()->message(), *want.cause) << want.input;
      EXPECT_EQ(error.cause()->cause(), nullptr);
    } else {
      EXPECT_EQ(error.cause(), nullptr) << want.input;
    }
    EXPECT_EQ(log.find("✅"), std::string::npos) << log;
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
  }
}

TEST_F(TargetTest, ValidateUrlRendersTheFormatErrorWithItsCauseSection) {
  const auto result = validate_url("http://");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(render_full(result.error()),
            std::string(kFormatPrefix) + "http://\n\nCaused by:\n    empty host");
}

struct Acceptance {
  std::string_view input;
  std::string_view href;
  std::string_view host;
};

TEST_F(TargetTest, ValidateUrlAcceptsHttpUrlsInTheirNormalForm) {
  const Acceptance table[] = {
      {"https://www.example.com", "https://www.example.com/", "www.example.com"},
      {"HtTpS://WWW.Example.COM/Path", "https://www.example.com/Path", "www.example.com"},
      {"  \thttp://example.com:80/ \n", "http://example.com/", "example.com"},
      {"https://example.com:443", "https://example.com/", "example.com"},
      {"https://example.com:8443", "https://example.com:8443/", "example.com"},
      {"http://例子.测试/路径", "http://xn--fsqu00a.xn--0zwm56d/%E8%B7%AF%E5%BE%84",
       "xn--fsqu00a.xn--0zwm56d"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/", "127.0.0.1"},
      {"http://0x7f.1/", "http://127.0.0.1/", "127.0.0.1"},
      {"http://[::1]:8080/", "http://[::1]:8080/", "[::1]"},
      {"http://[2001:DB8:0:0:0:0:0:1]/", "http://[2001:db8::1]/", "[2001:db8::1]"},
      {"http://exa%41mple.com/%zz", "http://exaample.com/%zz", "exaample.com"},
      {"https:\\\\example.com\\a\\b", "https://example.com/a/b", "example.com"},
      {"https://user:pw@example.com/", "https://user:pw@example.com/", "example.com"},
  };
  for (const Acceptance& want : table) {
    const auto result = validate_url(std::string(want.input));
    ASSERT_TRUE(result.ok()) << want.input << ": " << result.error().message();
    EXPECT_EQ(result.value().href(), want.href);
    EXPECT_EQ(result.value().host(), want.host);
  }
}

TEST_F(TargetTest, ValidateUrlLogsTheTypedTextThenTheDump) {
  const std::string log = logged_by([] { (void)validate_url(" https://Example.com "); });
  const std::size_t start = log.find("] [INFO] [tarlix] - 🔍 开始校验URL:  https://Example.com \n");
  const std::size_t done = log.find(
      "] [DEBUG] [tarlix] - ✅ URL校验通过: Url { scheme: \"https\", cannot_be_a_base: false, "
      "username: \"\", password: None, host: Some(Domain(\"example.com\")), port: None, "
      "path: \"/\", query: None, fragment: None }\n");
  ASSERT_NE(start, std::string::npos) << log;
  ASSERT_NE(done, std::string::npos) << log;
  EXPECT_LT(start, done);
}

TEST_F(TargetTest, NeverLogsAPassword) {
  const std::string typed = "https://admin:hunter2@example.com/";
  const std::string log = logged_by([&] {
    const std::string argument = read_target_url(CommandLine{.url = typed});
    EXPECT_EQ(argument, typed) << "the real credentials are kept for the request";
    const auto url = validate_url(argument);
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(url.value().password(), "hunter2");
  });
  EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
  EXPECT_NE(log.find("📌 从命令行获取到目标URL: https://admin:***@example.com/"), std::string::npos);
  EXPECT_NE(log.find("🔍 开始校验URL: https://admin:***@example.com/"), std::string::npos);
  EXPECT_NE(log.find("username: \"admin\", password: Some(\"***\")"), std::string::npos);
}

TEST_F(TargetTest, ValidateUrlAnswersEveryHostileInputWithoutCrashing) {
  const std::string megabyte(1 << 20, 'a');
  const std::vector<std::string> refused = {
      std::string("\0\0\0", 3),
      "\x01\x02\x03",
      megabyte,
      "http://" + megabyte + "%",
      "http://example.com:" + megabyte,
      "http://[" + megabyte + "]/",
      "http://" + std::string(1 << 20, '@'),
      "http://1.2.3.4.5.6.7.8/",
      "http://[[::1]]/",
      "http://]::1[/",
      "http://%%%/",
      "http://%ff%fe/",
  };
  for (const std::string& input : refused) {
    const auto result = validate_url(input);
    EXPECT_FALSE(result.ok()) << input.substr(0, 40);
  }
  const auto long_path = validate_url("https://example.com/" + megabyte);
  ASSERT_TRUE(long_path.ok());
  EXPECT_EQ(long_path.value().path().size(), megabyte.size() + 1);
}

}  // namespace
}  // namespace tarlix::cli
