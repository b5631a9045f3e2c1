#include "http/client.hpp"

#include <utility>

#include "logging/log.hpp"
#include "url/url.hpp"

namespace tarlix {

Result<ConnectedClient> create_client_and_connect(const std::string& url_text) {
  log::info("🔧 初始化HTTP客户端并建立连接");
  Stopwatch stopwatch;

  auto client = HttpClient::create();
  if (!client) return std::move(client).error().context("HTTP客户端创建失败");

  auto url = url::parse(url_text);
  if (!url) return Error("连接建立失败", Error(std::string(url::describe(url.error()))));
  // Only the arrival of the head matters; its status and fields are not read.
  if (auto head = client.value().send(http::Method::Head, url.value()); !head) {
    return std::move(head).error().context("连接建立失败");
  }

  const Duration connect_time = stopwatch.elapsed();
  log::info("✅ 连接建立完成 - 耗时: {}", format_duration(connect_time));
  return ConnectedClient{std::move(client).value(), connect_time};
}

}  // namespace tarlix
