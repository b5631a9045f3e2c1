/*
 * Builds the run's HTTP client and times one HEAD request against the target as the connection
 * step. The one-argument form passes default settings to the two-argument one. That form returns
 * the client, the measured time and the HEAD's final exchange, so that later requests go through
 * the same client.
 */
#include "page/connect.hpp"

#include <utility>

#include "logging/log.hpp"
#include "page/exchange_log.hpp"

namespace tarlix::page {

Result<ConnectedClient> create_client_and_connect(const url::Url& url) {
  return create_client_and_connect(url, http::ClientSettings{});
}

Result<ConnectedClient> create_client_and_connect(const url::Url& url,
                                                  const http::ClientSettings& settings) {
  log::info("🔧 初始化HTTP客户端并建立连接");
  // Started before the client is built, so connect_time also covers building it.
  Stopwatch stopwatch;

  auto client = http::HttpClient::create(settings);
  if (!client) return std::move(client).error().context("HTTP客户端创建失败");

  // Only the arrival of the head matters; its status and fields are not judged.
  auto head = client.value().send(http::Method::Head, url);
  if (!head) return std::move(head).error().context("连接建立失败");

  const Duration connect_time = stopwatch.elapsed();
  log::info("✅ 连接建立完成 - 耗时: {}", log::made(format_duration(connect_time)));
  const ExchangeInfo exchange = client.value().last_exchange();
  log_exchange("HEAD", url, head.value().status_code, head.value().redirects, exchange);
  return ConnectedClient{std::move(client).value(), connect_time, exchange};
}

}  // namespace tarlix::page
