#include "cli/target.hpp"

#include <string_view>
#include <utility>

#include "cli/url_dump.hpp"
#include "logging/log.hpp"
#include "text/escape.hpp"
#include "url/redact.hpp"

namespace tarlix::cli {
namespace {

constexpr std::string_view kExampleUrl = "https://www.example.com/";

// URL text as typed, fit for a log line or a message: the password masked,
// control characters escaped so that the text stays on one line.
std::string display_url_text(std::string_view typed) {
  return text::escape_controls(url::mask_typed_password(typed));
}

}  // namespace

std::string read_target_url(const CommandLine& command) {
  log::info("📌 从命令行获取到目标URL: {}", display_url_text(command.url));
  return command.url;
}

Result<url::Url> validate_url(const std::string& url_text) {
  const std::string shown = display_url_text(url_text);
  log::info("🔍 开始校验URL: {}", shown);

  auto parsed = url::parse(url_text);
  if (!parsed) {
    return Error("URL格式非法！示例合法URL：" + std::string(kExampleUrl) + "，当前输入：" + shown,
                 Error(std::string(url::describe(parsed.error()))));
  }
  url::Url url = std::move(parsed).value();

  if (url.scheme() != "http" && url.scheme() != "https") {
    return Error("仅支持http/https协议！当前URL协议：" + std::string(url.scheme()));
  }
  if (!url.host() || url.host()->empty()) {
    return Error("URL缺少有效域名！当前输入：" + shown);
  }

  log::debug("✅ URL校验通过: {}", debug_dump(url));
  return url;
}

}  // namespace tarlix::cli
