#include "http/http2_stream.hpp"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tarlix::http {
namespace {

Http2StreamFacts observed() {
  Http2StreamFacts facts;
  facts.observed = true;
  facts.head_done = true;
  return facts;
}

template <typename Change>
Http2StreamFacts observed_with(Change change) {
  Http2StreamFacts facts = observed();
  change(facts);
  return facts;
}

TEST(Http2BodyEnd, OnlyEndStreamMakesTheBodyWhole) {
  struct Case {
    const char* what;
    Http2StreamFacts facts;
    const char* cause;  // "" for a whole body
  };
  const Case cases[] = {
      {"nothing observed: libcurl's word stands", Http2StreamFacts(), ""},
      {"END_STREAM", observed_with([](auto& f) { f.end_stream = true; }), ""},
      {"END_STREAM, then the server's GOAWAY",
       observed_with([](auto& f) { f.end_stream = true, f.goaway_received = 0; }), ""},
      {"RST_STREAM NO_ERROR", observed_with([](auto& f) { f.reset = 0; }),
       "the server reset the HTTP/2 stream with RST_STREAM NO_ERROR before the end of the body"},
      {"RST_STREAM beside a GOAWAY: the stream's own end is named",
       observed_with([](auto& f) { f.reset = 8, f.goaway_received = 0; }),
       "the server reset the HTTP/2 stream with RST_STREAM CANCEL before the end of the body"},
      {"our GOAWAY", observed_with([](auto& f) { f.goaway_sent = 6; }),
       "the client ended the HTTP/2 connection with GOAWAY FRAME_SIZE_ERROR before the end of "
       "the body"},
      {"the server's GOAWAY with a code HTTP/2 does not define",
       observed_with([](auto& f) { f.goaway_received = 0xabc; }),
       "the server ended the HTTP/2 connection with GOAWAY 0xabc before the end of the body"},
      {"no frame ended it", observed(),
       "the HTTP/2 stream ended without END_STREAM: the body is cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Error> cut = body_cut_short(c.facts);
    EXPECT_EQ(cut ? cut->message() : "", c.cause);
  }
}

TEST(Http2BodyEnd, ErrorCodesHaveTheirNames) {
  EXPECT_EQ(http2_error_name(0), "NO_ERROR");
  EXPECT_EQ(http2_error_name(7), "REFUSED_STREAM");
  EXPECT_EQ(http2_error_name(13), "HTTP_1_1_REQUIRED");
  EXPECT_EQ(http2_error_name(14), "0xe");
}

// A header block as libcurl writes it out, field by field.
using Fields = std::vector<std::pair<std::string, std::string>>;

std::string written(const Fields& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    out += name == ":status" ? "HTTP/2 " + value + " \r\n" : name + ": " + value + "\r\n";
  }
  return out;
}

TEST(Http2SectionLimit, HeadsAndTrailersAreCountedAsLibcurlKeepsThem) {
  const Fields informational = {{":status", "103"}, {"link", "</a.css>"}};
  const Fields head = {{":status", "200"}, {"content-type", "text/html"}, {"x", ""}};
  const Fields trailer = {{"checksum", "abc"}};
  Http2StreamFacts facts;
  for (const Fields* block : {&informational, &head}) {
    for (const auto& [name, value] : *block) facts.count_field(name, value);
    facts.end_header_block();
  }
  EXPECT_TRUE(facts.head_done);
  for (const auto& [name, value] : trailer) facts.count_field(name, value);
  EXPECT_EQ(facts.head_bytes, written(informational).size() + written(head).size() + 4);
  EXPECT_EQ(facts.trailer_bytes, written(trailer).size());
}

TEST(Http2SectionLimit, ASectionFailsOnceItHoldsTheLimit) {
  struct Case {
    const char* what;
    std::size_t head_bytes;
    std::size_t trailer_bytes;
    const char* cause;  // "" for none
  };
  const Case cases[] = {
      {"a head one byte short", kHttp2SectionLimit - 1, 0, ""},
      {"a head at the limit", kHttp2SectionLimit, 0,
       "the response head over HTTP/2 reached libcurl's limit of 131072 bytes"},
      {"a trailer at the limit", 10, kHttp2SectionLimit,
       "the trailer over HTTP/2 reached libcurl's limit of 131072 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Http2StreamFacts facts;
    facts.head_bytes = c.head_bytes;
    facts.trailer_bytes = c.trailer_bytes;
    const std::optional<Error> over = section_over_limit(facts);
    EXPECT_EQ(over ? over->message() : "", c.cause);
  }
}

}  // namespace
}  // namespace tarlix::http
