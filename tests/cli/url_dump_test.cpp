// The debug dump of a validated URL, byte for byte.
#include <gtest/gtest.h>

#include <string_view>

#include "cli/url_dump.hpp"
#include "url/url.hpp"

namespace tarlix::cli {
namespace {

TEST(UrlDump, WritesEveryComponentInItsFixedForm) {
  const std::pair<std::string_view, std::string_view> table[] = {
      {"https://example.com",
       R"(Url { scheme: "https", cannot_be_a_base: false, username: "", password: None, )"
       R"(host: Some(Domain("example.com")), port: None, path: "/", query: None, fragment: None })"},
      {"http://127.1:8080/a?b#c",
       R"(Url { scheme: "http", cannot_be_a_base: false, username: "", password: None, )"
       R"(host: Some(Ipv4(127.0.0.1)), port: Some(8080), path: "/a", query: Some("b"), )"
       R"(fragment: Some("c") })"},
      {"http://[0::1]/?#",
       R"(Url { scheme: "http", cannot_be_a_base: false, username: "", password: None, )"
       R"(host: Some(Ipv6(::1)), port: None, path: "/", query: Some(""), fragment: Some("") })"},
      {"http://[::ffff:192.0.2.1]/",
       R"(Url { scheme: "http", cannot_be_a_base: false, username: "", password: None, )"
       R"(host: Some(Ipv6(::ffff:192.0.2.1)), port: None, path: "/", query: None, fragment: None })"},
      {"https://user:secret@bücher.de/",
       R"(Url { scheme: "https", cannot_be_a_base: false, username: "user", password: Some("***"), )"
       R"(host: Some(Domain("xn--bcher-kva.de")), port: None, path: "/", query: None, fragment: None })"},
      {R"(sc:a"b\c)",
       R"(Url { scheme: "sc", cannot_be_a_base: true, username: "", password: None, host: None, )"
       R"(port: None, path: "a\"b\\c", query: None, fragment: None })"},
  };
  for (const auto& [input, dump] : table) {
    const auto parsed = url::parse(input);
    ASSERT_TRUE(parsed.ok()) << input;
    EXPECT_EQ(debug_dump(parsed.value()), dump);
  }
}

}  // namespace
}  // namespace tarlix::cli
