// The page request: GET the target, keep its status and header fields, and
// stream the body through its decoder into the snapshot file, gathering the
// facts the evaluation needs on the way.
#pragma once

#include <string>

#include "common/result.hpp"
#include "http/http_client.hpp"
#include "http/snapshot.hpp"
#include "records/fetch_metrics.hpp"
#include "url/url.hpp"

namespace tarlix::http {

/// Logs "📤 发送HTTP GET请求", sends a GET for `url` through `client` and
/// waits for the final response head, then logs "📥 收到响应 - 状态码: {}".
/// Fails with "请求发送失败！目标URL：{}" (the URL with any password masked)
/// and the client's error as the cause.
Result<Response> send_page_request(HttpClient& client, const url::Url& url);

/// Logs "📝 读取网页内容" and reads the body of `response` (the answer to
/// the GET for `url`) chunk by chunk: each chunk is decoded to UTF-8 by the
/// charset of Content-Type (UTF-8 when absent or unknown; a byte order mark
/// overrides it) and the text goes straight into `snapshot`, so that the
/// page is never held whole. Then logs "✅ 读取完成 - 内容大小: {} 字节" and
/// the exchange's debug records. Returns the metrics with everything but
/// the driver's fields set. A failure to create or write the snapshot file
/// does not stop the read; the snapshot writer keeps it. Fails with
/// "读取网页内容失败" when the body cannot be read (the transfer breaks or the
/// body time limit runs out), the client's error as the cause; dropping the
/// snapshot writer then leaves no file.
Result<FetchMetrics> fetch_page(HttpClient& client, Response response, const url::Url& url,
                                SnapshotWriter& snapshot);

}  // namespace tarlix::http
