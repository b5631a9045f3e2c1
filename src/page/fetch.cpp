#include "page/fetch.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "encoding/decoder.hpp"
#include "encoding/encoding.hpp"
#include "logging/log.hpp"
#include "page/exchange_log.hpp"
#include "page/page_facts.hpp"
#include "records/status_text.hpp"
#include "url/redact.hpp"

namespace tarlix::page {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The decoded page text on its way: counted, searched for the core tags and
// written to the snapshot file, piece by piece. A page that was not UTF-8
// is saved decoded to UTF-8 but keeps its own declaration (<meta
// charset="gbk">), which a browser would believe; the snapshot of such a
// page therefore begins with a UTF-8 byte order mark, which browsers obey
// before any declaration. The mark is the file's alone: it is not counted
// and not searched.
class PageText final : public encoding::TextSink {
 public:
  PageText(const encoding::Decoder& decoder, SnapshotWriter& snapshot)
      : decoder_(decoder), snapshot_(snapshot) {}

  void write(std::string_view text) override {
    if (!begun_) begin();
    if (size_ < start_.size()) {
      const std::size_t take = std::min(text.size(), start_.size() - size_);
      std::copy_n(text.data(), take, start_.begin() + size_);
    }
    size_ += text.size();
    tags_.feed(text);
    snapshot_.write(text);
  }

  // Ends the text: a page without any still gets its mark.
  void finish() {
    if (!begun_) begin();
  }

  std::uint64_t size() const { return size_; }
  bool core_tags_present() const { return tags_.all_found(); }
  bool begins_with_byte_order_mark() const {
    return size_ >= start_.size() &&
           std::string_view(start_.data(), start_.size()) == kByteOrderMark;
  }

 private:
  // The decoder has settled its encoding before it hands over any text, and
  // at the latest when it finishes.
  void begin() {
    begun_ = true;
    if (decoder_.encoding() != encoding::Encoding::Utf8) snapshot_.write(kByteOrderMark);
  }

  const encoding::Decoder& decoder_;
  SnapshotWriter& snapshot_;
  bool begun_ = false;
  std::uint64_t size_ = 0;
  std::array<char, 3> start_{};  // the first bytes of the text
  CoreTagSearch tags_;
};

// The body as it arrives: every chunk through the decoder into the page
// text, and, where the decoder cannot tell, through a UTF-8 check of the
// bytes themselves.
class PageSink final : public http::BodySink {
 public:
  PageSink(encoding::Encoding fallback, SnapshotWriter& snapshot)
      : decoder_(fallback), text_(decoder_, snapshot) {
    // A UTF-8 decode sees every byte after the one byte order mark it
    // removes and reports any malformed one; other decodes need the check.
    if (fallback != encoding::Encoding::Utf8) raw_check_.emplace();
  }
  // The page text refers to the decoder in place.
  PageSink(const PageSink&) = delete;
  PageSink& operator=(const PageSink&) = delete;

  Result<void> take(std::string_view chunk) override {
    for (std::size_t i = 0; raw_size_ < raw_start_.size() && i < chunk.size(); ++i) {
      raw_start_[raw_size_++] = static_cast<unsigned char>(chunk[i]);
    }
    if (raw_check_) raw_check_->update(chunk);
    decoder_.decode(chunk, text_);
    return {};
  }

  // Ends the stream and fills the facts into `page`.
  void finish(FetchedPage& page) {
    decoder_.finish(text_);
    text_.finish();
    page.content_size = text_.size();
    page.core_tags_present = text_.core_tags_present();
    page.encoding = std::string(encoding::name(decoder_.encoding()));
    page.utf8_compliant = utf8_compliant();
  }

 private:
  // The bytes received, after one leading EF BB BF, are well-formed UTF-8
  // that does not begin with another EF BB BF.
  bool utf8_compliant() const {
    if (decoder_.encoding() == encoding::Encoding::Utf8) {
      return !decoder_.had_errors() && !text_.begins_with_byte_order_mark();
    }
    // A UTF-16 byte order mark (FF FE, FE FF) is never UTF-8.
    if (raw_size_ >= 2 && (raw_start_[0] == 0xFF || raw_start_[0] == 0xFE)) return false;
    return raw_check_ && raw_check_->finish();
  }

  encoding::Decoder decoder_;
  PageText text_;
  std::optional<encoding::Utf8Validator> raw_check_;
  std::array<unsigned char, 2> raw_start_{};
  std::size_t raw_size_ = 0;
};

encoding::Encoding fallback_encoding(const HeaderMap& headers) {
  const std::string* content_type = headers.find("Content-Type");
  if (content_type == nullptr) return encoding::Encoding::Utf8;
  const auto charset = encoding::charset_parameter(*content_type);
  if (!charset) return encoding::Encoding::Utf8;
  return encoding::encoding_for_label(*charset).value_or(encoding::Encoding::Utf8);
}

}  // namespace

Result<http::Response> send_page_request(http::HttpClient& client, const url::Url& url) {
  log::info("📤 发送HTTP GET请求");
  auto response = client.send(http::Method::Get, url);
  if (!response) {
    // The message shows the URL with its password masked; the request itself
    // carried the real one.
    return std::move(response).error().context(
        fmt::format("请求发送失败！目标URL：{}", url::masked_href(url)));
  }
  log::info("📥 收到响应 - 状态码: {}", log::made(format_status(response.value().status_code)));
  return response;
}

Result<FetchedPage> fetch_page(http::HttpClient& client, http::Response response,
                               const url::Url& url, SnapshotWriter& snapshot) {
  log::info("📝 读取网页内容");
  PageSink sink(fallback_encoding(response.headers), snapshot);
  if (auto read = client.read_body(sink); !read) {
    return std::move(read).error().context("读取网页内容失败");
  }
  FetchedPage page;
  sink.finish(page);
  page.status_code = response.status_code;
  page.headers = std::move(response.headers);
  page.redirects = std::move(response.redirects);
  page.exchange = client.last_exchange();
  log::info("✅ 读取完成 - 内容大小: {} 字节", page.content_size);
  log_exchange("GET", url, page.status_code, page.redirects, page.exchange);
  return page;
}

}  // namespace tarlix::page
