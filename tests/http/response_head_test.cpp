// Status lines are read as libcurl reads them: the expected codes below are
// libcurl 7.88's verdicts on the same lines (taken from a run of libcurl
// against a server that sent them), 0 where it refuses the response.
#include "http/response_head.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarlix::http {
namespace {

// The head of `status_line`, a field and the empty line, line by line.
ResponseHeadParser parse_head(const std::string& status_line) {
  ResponseHeadParser parser;
  for (const std::string& line :
       {status_line + "\r\n", std::string("X-A: 1\r\n"), std::string("\r\n")}) {
    parser.take_line(line);
  }
  return parser;
}

TEST(ResponseHeadParser, ReadsStatusLinesAsLibcurlDoes) {
  struct Case {
    const char* line;
    std::uint16_t status;  // 0: not a status line that libcurl reads
  };
  const Case cases[] = {
      {"HTTP/1.1 200 OK", 200},
      {"HTTP/1.1    200    OK", 200},
      {"HTTP/1.1 \t 404 Not Found", 404},
      {"HTTP/1.0 204", 204},
      {"HTTP/2 200", 200},
      {"HTTP/1.1 200OK", 200},
      {"HTTP/1.1 599 Whatever", 599},
      {"HTTP/1.1 2000 OK", 0},
      {"HTTP/1.1 099 Low", 0},
      {"HTTP/1.1 20 OK", 0},
      {"HTTP/1.1 -20 OK", 0},
      {"HTTP/1.1 abc", 0},
      {"HTTP/1.1", 0},
      {"HTTP/1.1 ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ResponseHeadParser parser = parse_head(c.line);
    EXPECT_EQ(parser.complete(), c.status != 0);
    EXPECT_EQ(parser.invalid_status_line(), c.status != 0 ? "" : c.line);
    if (c.status != 0) {
      EXPECT_EQ(parser.take_head().status_code, c.status);
    }
  }
}

TEST(ResponseHeadParser, TakesTheTransportsOwnReadingOfAStatusLine) {
  ResponseHeadParser parser;
  // libcurl reads a lower-case status line as a 200 of HTTP/1.0.
  parser.take_line("http/1.1 301 Moved\r\n", 200);
  parser.take_line("\r\n");
  ASSERT_TRUE(parser.complete());
  EXPECT_EQ(parser.take_head().status_code, 200);
}

TEST(ResponseHeadParser, AnInvalidStatusLineIsShownCutShortButNeverInsideACharacter) {
  const std::string line = "HTTP/1.1 " + std::string(500, 'x');
  EXPECT_EQ(parse_head(line).invalid_status_line(), line.substr(0, 200));
  // 你 (three bytes) from byte 198 on: the cut at 200 would split it.
  const std::string cjk = "HTTP/1.1 " + std::string(189, 'x') + "\xE4\xBD\xA0" + "yyy";
  EXPECT_EQ(parse_head(cjk).invalid_status_line(), cjk.substr(0, 198));
}

TEST(ResponseHeadParser, AFinalHeadAfterAnInterimOneIsValid) {
  ResponseHeadParser parser;
  for (const char* line : {"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1  200  OK\r\n",
                           "Content-Length: 0\r\n", "\r\n"}) {
    parser.take_line(line);
  }
  ASSERT_TRUE(parser.complete());
  EXPECT_EQ(parser.invalid_status_line(), "");
  ResponseHead head = parser.take_head();
  EXPECT_EQ(head.status_code, 200);
  EXPECT_EQ(head.headers.values("Content-Length"), std::vector<std::string_view>{"0"});
}

}  // namespace
}  // namespace tarlix::http
