// The page request's body pipeline, over a scripted transport that hands the
// body over in chunks of every size: decoding, the facts for the evaluation,
// the snapshot file and the failure of a broken read.
#include "page/fetch.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "page/page_facts.hpp"
#include "support/scripted_transport.hpp"
#include "support/log_capture.hpp"
#include "support/parsed_url.hpp"
#include "support/read_file.hpp"
#include "support/temporary_directory.hpp"
#include "support/utf8_text.hpp"

namespace tarlix::page {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using http::HttpClient;
using http::ScriptedTransport;
using testing_support::parsed_url;
using testing_support::read_file;

// A valid local time for the snapshot's name, which does not matter here
// (a day of the month 0 fails {fmt}'s checks in a debug build).
const std::tm kSomeDay = [] {
  std::tm day{};
  day.tm_year = 2024 - 1900;
  day.tm_mday = 1;
  return day;
}();

const std::string R = testing_support::utf8(0xFFFD);

struct BodyCase {
  const char* what;
  const char* content_type;  // nullptr: no Content-Type field
  std::string bytes;         // as received
  bool utf8_compliant;
  const char* encoding;
  std::string text;     // the page text
  bool marked = false;  // the snapshot is a UTF-8 byte order mark and the text
};

class FetchPage : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::init_logging_once(); }

  // Serves `answer` for the page, reads it in chunks of `chunk_size` and
  // returns what fetch_page gave.
  Result<FetchedPage> fetch(const ScriptedTransport::Answer& answer, std::size_t chunk_size,
                            SnapshotWriter& snapshot,
                            std::optional<Error> fail_read = std::nullopt) {
    auto transport = std::make_unique<ScriptedTransport>();
    transport->answers["http://a.test/"] = answer;
    transport->chunk_size = chunk_size;
    transport->fail_read = std::move(fail_read);
    HttpClient client(std::move(transport), {}, {});
    const url::Url url = parsed_url("http://a.test/");
    std::optional<Result<FetchedPage>> metrics;
    testing_support::capture_log([&] {
      auto response = send_page_request(client, url);
      ASSERT_TRUE(response.ok());
      metrics.emplace(fetch_page(client, std::move(response).value(), url, snapshot));
    });
    return std::move(*metrics);
  }

  std::vector<std::string> names() const { return dir_.names(); }

  testing_support::TemporaryDirectory dir_;
};

TEST_F(FetchPage, DecodesMeasuresAndJudgesTheBytesReceivedWhateverTheChunks) {
  const std::string page = "<html><head></head><body>网页</body></html>";
  const BodyCase cases[] = {
      {"valid UTF-8", nullptr, page, true, "UTF-8", page},
      {"valid UTF-8 declared", "text/html; charset=utf-8", page, true, "UTF-8", page},
      {"empty", nullptr, "", true, "UTF-8", ""},
      {"invalid bytes", nullptr, "\xFF\xFF\xFF\xFF", false, "UTF-8", R + R + R + R},
      {"cut off at the end", nullptr, "ok\xE4\xB8", false, "UTF-8", "ok" + R},
      {"GBK", "text/html; charset=GBK", "\xBC\xF2\xCC\xE5", false, "GBK", "简体", true},
      {"GBK label on ASCII", "text/html; charset=gbk", "<html>plain</html>", true, "GBK",
       "<html>plain</html>", true},
      {"GBK, empty", "text/html; charset=gbk", "", true, "GBK", "", true},
      {"windows-1252", "text/html; charset=iso-8859-1", "caf\xE9", false, "windows-1252",
       "caf\xC3\xA9", true},
      {"UTF-16LE with its mark", nullptr, "\xFF\xFE<\0h\0"s, false, "UTF-16LE", "<h", true},
      {"UTF-16BE with its mark", "text/html; charset=gbk", "\xFE\xFF\0<\0h"s, false, "UTF-16BE",
       "<h", true},
      {"a label of no encoding", "text/html; charset=iso-2022-kr", "ok", true, "replacement", R,
       true},
      {"UTF-8 mark, then valid text", nullptr, "\xEF\xBB\xBF" + page, true, "UTF-8", page},
      {"UTF-8 mark under another label", "text/html; charset=gbk", "\xEF\xBB\xBFok", true, "UTF-8",
       "ok"},
      {"two UTF-8 marks", nullptr, "\xEF\xBB\xBF\xEF\xBB\xBFok", false, "UTF-8", "\xEF\xBB\xBFok"},
      {"UTF-8 mark, then invalid", nullptr, "\xEF\xBB\xBF\xC0\xAF", false, "UTF-8", R + R},
      {"a mark later in the text", nullptr,
       "a\xEF\xBB\xBF"
       "b",
       true, "UTF-8",
       "a\xEF\xBB\xBF"
       "b"},
      {"gzip sent unasked", nullptr, "\x1F\x8B\x08\x00\x00\x00\x00\x00"s, false, "UTF-8",
       "\x1F" + R + "\x08"s + std::string(5, '\0')},
  };
  for (const BodyCase& c : cases) {
    for (std::size_t chunk_size : {0u, 1u, 2u, 3u, 5u}) {
      SCOPED_TRACE(testing::Message() << c.what << ", chunks of " << chunk_size);
      ScriptedTransport::Answer answer{200, {}, c.bytes};
      if (c.content_type != nullptr) answer.fields.emplace_back("Content-Type", c.content_type);
      SnapshotWriter writer(dir_.path().string());
      auto metrics = fetch(answer, chunk_size, writer);
      ASSERT_TRUE(metrics.ok()) << metrics.error().message();
      EXPECT_EQ(metrics.value().utf8_compliant, c.utf8_compliant);
      EXPECT_EQ(metrics.value().encoding, c.encoding);
      EXPECT_EQ(metrics.value().content_size, c.text.size());
      auto snapshot = std::move(writer).publish(kSomeDay);
      ASSERT_TRUE(snapshot.ok()) << snapshot.error().message();
      EXPECT_EQ(read_file(snapshot.value().path), (c.marked ? "\xEF\xBB\xBF" : "") + c.text);
      fs::remove(snapshot.value().path);
    }
  }
}

TEST_F(FetchPage, KeepsTheStatusAndEveryHeaderField) {
  SnapshotWriter writer(dir_.path().string());
  auto metrics = fetch({404, {{"Set-Cookie", "a=1"}, {"set-cookie", "b=2"}}, "<html>"}, 0, writer);
  ASSERT_TRUE(metrics.ok());
  EXPECT_EQ(metrics.value().status_code, 404);
  EXPECT_EQ(metrics.value().headers.values("Set-Cookie"),
            (std::vector<std::string_view>{"a=1", "b=2"}));
}

TEST_F(FetchPage, ABrokenReadFailsAndLeavesNoFile) {
  {
    SnapshotWriter writer(dir_.path().string());
    auto metrics =
        fetch({200, {}, std::string(10'000, 'x')}, 1000, writer, Error("connection reset"));
    ASSERT_FALSE(metrics.ok());
    EXPECT_EQ(metrics.error().message(), "读取网页内容失败");
    ASSERT_NE(metrics.error().cause(), nullptr);
    EXPECT_EQ(metrics.error().cause()->message(), "connection reset");
  }
  EXPECT_EQ(names(), std::vector<std::string>{});
}

TEST(CoreTagSearch, FindsEveryTagAcrossEverySplit) {
  const std::string text = "<html lang=zh><head></head><body></body></html>";
  for (std::size_t split = 0; split <= text.size(); ++split) {
    CoreTagSearch search;
    search.feed(std::string_view(text).substr(0, split));
    search.feed(std::string_view(text).substr(split));
    EXPECT_TRUE(search.all_found()) << split;
  }
  CoreTagSearch bytewise;
  for (char c : text) bytewise.feed(std::string_view(&c, 1));
  EXPECT_TRUE(bytewise.all_found());
}

TEST(CoreTagSearch, NeedsAllThreeCaseSensitiveTags) {
  const std::pair<std::string_view, bool> cases[] = {
      {"<body><head><html", true},
      {"<html><header>top</header><body>", true},  // a header element stands in for head
      {"<!-- <html><head> --><script>'<body'</script>", true},
      {"<HTML><HEAD><BODY>", false},
      {"<html><head></head></html>", false},
      {"</html></head></body>", false},
      {"", false},
  };
  for (const auto& [text, expected] : cases) {
    CoreTagSearch search;
    search.feed(text);
    EXPECT_EQ(search.all_found(), expected) << text;
  }
  CoreTagSearch apart;  // pieces shorter than a tag, with the tag spread over three
  for (std::string_view piece : {"<h", "t", "ml", "<he", "ad><", "bod", "y"}) apart.feed(piece);
  EXPECT_TRUE(apart.all_found());
}

}  // namespace
}  // namespace tarlix::page
