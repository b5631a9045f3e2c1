// The connection step of the page stage: build the run's HTTP client and
// time a HEAD request.
#pragma once

#include "common/duration.hpp"
#include "common/result.hpp"
#include "http/http_client.hpp"
#include "records/exchange.hpp"
#include "url/url.hpp"

namespace tarlix::page {

/// The client of a run, connected to the target.
struct ConnectedClient {
  http::HttpClient client;
  /// From just before the client is built to the arrival of the HEAD's final
  /// response head: building the client, name resolution, connecting, the
  /// TLS handshake, the HEAD exchange and any redirects.
  Duration connect_time;
  ExchangeInfo head_exchange;  ///< the HEAD's final exchange
};

/// Logs "🔧 初始化HTTP客户端并建立连接", builds the client with the run's
/// settings and sends a HEAD request for `url` (any status counts as
/// connected), then logs "✅ 连接建立完成 - 耗时: {}" and the exchange's
/// debug records (exchange_log.hpp). Fails with
/// "HTTP客户端创建失败" when the client cannot be built, or "连接建立失败"
/// when the HEAD request fails; the client's error is the cause.
Result<ConnectedClient> create_client_and_connect(const url::Url& url);

/// As above, with the client built with `settings` (a run's defaults but
/// for the options of its command line, such as offering HTTP/2).
Result<ConnectedClient> create_client_and_connect(const url::Url& url,
                                                  const http::ClientSettings& settings);

}  // namespace tarlix::page
