// The command line: options before "--", one URL, the usage error for the rest.
#include "cli/command_line.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarlix::cli {
namespace {

constexpr std::string_view kUsage =
    "参数错误！使用方式：\n    tarlix -- <目标URL>\n示例：\n    tarlix -- https://www.example.com/";

struct Case {
  const char* what;
  std::vector<std::string> args;        // after the program's name
  std::optional<CommandLine> expected;  // nullopt: the usage error
};

bool operator==(const CommandLine& a, const CommandLine& b) {
  return a.help == b.help && a.version == b.version && a.verbose == b.verbose && a.json == b.json &&
         a.http2 == b.http2 && a.dns_trace == b.dns_trace && a.snapshot_dir == b.snapshot_dir &&
         a.url == b.url;
}

TEST(ParseCommandLine, ReadsOptionsBeforeTheEndMarkerAndExactlyOneUrl) {
  const std::string url = "https://www.example.com/";
  const Case cases[] = {
      {"a URL alone", {url}, CommandLine{.url = url}},
      {"the usage text's own form", {"--", url}, CommandLine{.url = url}},
      {"after the end marker a dash is part of the URL", {"--", "-x"}, CommandLine{.url = "-x"}},
      {"a second end marker is the URL", {"--", "--"}, CommandLine{.url = "--"}},
      {"an empty argument is a URL", {""}, CommandLine{.url = ""}},
      {"options in any order",
       {"-v", url, "--json"},
       CommandLine{.verbose = true, .json = true, .url = url}},
      {"long verbose", {"--verbose", url}, CommandLine{.verbose = true, .url = url}},
      {"the DNS trace", {"--dns-trace", url}, CommandLine{.dns_trace = true, .url = url}},
      {"the DNS trace after the end marker is the URL",
       {"--", "--dns-trace"},
       CommandLine{.url = "--dns-trace"}},
      {"the DNS trace takes no value", {"--dns-trace=yes", url}, std::nullopt},
      {"HTTP/2 offered", {"--http2", url}, CommandLine{.http2 = true, .url = url}},
      {"HTTP/2 has no short form", {"-2", url}, std::nullopt},
      {"after the end marker --http2 is the URL", {"--", "--http2"}, CommandLine{.url = "--http2"}},
      {"snapshot directory",
       {"--snapshot-dir", "out dir", url},
       CommandLine{.snapshot_dir = "out dir", .url = url}},
      {"snapshot directory with =",
       {"--snapshot-dir=/tmp/x", url},
       CommandLine{.snapshot_dir = "/tmp/x", .url = url}},
      {"help needs no URL", {"-h"}, CommandLine{.help = true}},
      {"help beside a URL", {"--help", url}, CommandLine{.help = true}},
      {"version", {"-V"}, CommandLine{.version = true}},
      {"long version", {"--version"}, CommandLine{.version = true}},
      {"no argument", {}, std::nullopt},
      {"options but no URL", {"-v", "--json"}, std::nullopt},
      {"two URLs", {url, "https://b.example/"}, std::nullopt},
      {"an unknown short option", {"-x", url}, std::nullopt},
      {"an unknown long option", {"--jsonx", url}, std::nullopt},
      {"a lone dash", {"-", url}, std::nullopt},
      {"options are not combined", {"-vV", url}, std::nullopt},
      {"an unknown option wins over help", {"-h", "-x"}, std::nullopt},
      {"snapshot directory without its value", {url, "--snapshot-dir"}, std::nullopt},
      {"an empty snapshot directory", {"--snapshot-dir", "", url}, std::nullopt},
      {"--snapshot-dir= with nothing after it", {"--snapshot-dir=", url}, std::nullopt},
      {"a URL that is not UTF-8", {"https://example.com/\xFF"}, std::nullopt},
      {"a cut-off character", {"https://example.com/\xC3"}, std::nullopt},
      {"a UTF-16 surrogate", {"https://\xED\xA0\x80.example/"}, std::nullopt},
      {"an overlong slash", {"\xC0\xAF"}, std::nullopt},
      {"a snapshot directory that is not UTF-8",
       {"--snapshot-dir", "snaps\xFF", url},
       std::nullopt},
      {"a snapshot directory with = that is not UTF-8",
       {"--snapshot-dir=\xE5\xBF", url},
       std::nullopt},
      {"a snapshot directory in UTF-8",
       {"--snapshot-dir", "快照", url},
       CommandLine{.snapshot_dir = "快照", .url = url}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"tarlix"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto parsed = parse_command_line(args);
    if (c.expected) {
      ASSERT_TRUE(parsed.ok()) << parsed.error().message();
      EXPECT_TRUE(parsed.value() == *c.expected);
    } else {
      ASSERT_FALSE(parsed.ok());
      EXPECT_EQ(parsed.error().message(), kUsage);
      EXPECT_EQ(parsed.error().cause(), nullptr);
    }
  }
}

TEST(ParseCommandLine, TheProgramPathMayBeInAnyEncoding) {
  // Installed under /opt/caf\xe9/ (Latin-1): only the URL must be UTF-8.
  const auto parsed = parse_command_line({"/opt/caf\xE9/bin/tarlix", "https://www.example.com/"});
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.value().url, "https://www.example.com/");
}

TEST(JsonRequested, LooksAtTheOptionsOnly) {
  EXPECT_TRUE(json_requested({"tarlix", "--json", "-x"}));
  EXPECT_TRUE(json_requested({"tarlix", "a", "b", "--json"}));
  EXPECT_FALSE(json_requested({"tarlix", "--", "--json"}));
  EXPECT_FALSE(json_requested({"tarlix", "--snapshot-dir", "--json", "u"}));
  EXPECT_FALSE(json_requested({"tarlix", "u"}));
}

TEST(VersionText, IsTheNameAndAThreePartVersion) {
  const std::string text = version_text();
  EXPECT_TRUE(text.starts_with("tarlix ")) << text;
  EXPECT_TRUE(text.ends_with("\n")) << text;
  int parts = 0;
  for (char c : text) parts += c == '.';
  EXPECT_EQ(parts, 2) << text;
}

TEST(HelpText, NamesEveryOptionAndEnvironmentVariable) {
  const std::string help = help_text();
  for (const char* word : {"-h, --help", "-V, --version", "-v, --verbose", "--json", "--http2",
                           "--snapshot-dir DIR", "--dns-trace", "TARLIX_LOG", "TARLIX_LOG_STYLE",
                           "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY", "退出状态"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace tarlix::cli
