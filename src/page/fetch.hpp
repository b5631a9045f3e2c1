// The page request of the page stage: GET the target, keep its status and
// header fields, and stream the body through its decoder into the snapshot
// file, gathering the facts the evaluation needs on the way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "http/http_client.hpp"
#include "page/snapshot.hpp"
#include "records/exchange.hpp"
#include "records/header_map.hpp"
#include "url/url.hpp"

namespace tarlix::page {

/// What the GET of the page found. The page itself is not held: it went to
/// the snapshot file as it arrived.
struct FetchedPage {
  std::uint16_t status_code = 0;   ///< the final status (after redirects)
  HeaderMap headers;               ///< every field of that response
  std::uint64_t content_size = 0;  ///< bytes of the decoded page text (UTF-8)
  /// The bytes received, after one leading EF BB BF is removed, are
  /// well-formed UTF-8 and do not begin with another EF BB BF.
  bool utf8_compliant = false;
  /// The page text contains "<html", "<head" and "<body" (case-sensitive).
  bool core_tags_present = false;
  std::string encoding;                ///< the name of the encoding the body was decoded in
  std::vector<RedirectHop> redirects;  ///< the redirects, in order
  ExchangeInfo exchange;               ///< the final exchange
};

/// Logs "📤 发送HTTP GET请求", sends a GET for `url` through `client` and
/// waits for the final response head, then logs "📥 收到响应 - 状态码: {}".
/// Fails with "请求发送失败！目标URL：{}" (the URL with any password masked)
/// and the client's error as the cause.
Result<http::Response> send_page_request(http::HttpClient& client, const url::Url& url);

/// Logs "📝 读取网页内容" and reads the body of `response` (the answer to
/// the GET for `url`) chunk by chunk: each chunk is decoded to UTF-8 by the
/// charset of Content-Type (UTF-8 when absent or unknown; a byte order mark
/// overrides it) and the text goes straight into `snapshot`, so that the
/// page is never held whole. When the body was decoded in an encoding other
/// than UTF-8, the snapshot begins with a UTF-8 byte order mark (EF BB BF),
/// even for an empty page: a browser then reads the file as UTF-8, whatever
/// charset the page declares inside. The mark is not part of the page text
/// and not counted in `content_size`. Then logs
/// "✅ 读取完成 - 内容大小: {} 字节" and the exchange's debug records. A
/// failure to create or write the snapshot file does not stop the read; the
/// snapshot writer keeps it. Fails with
/// "读取网页内容失败" when the body cannot be read (the transfer breaks or the
/// body time limit runs out), the client's error as the cause; dropping the
/// snapshot writer then leaves no file.
Result<FetchedPage> fetch_page(http::HttpClient& client, http::Response response,
                               const url::Url& url, SnapshotWriter& snapshot);

}  // namespace tarlix::page
