#include "cli/command_line.hpp"

#include <fmt/format.h>

#include "common/version.hpp"
#include "text/utf8.hpp"

namespace tarlix::cli {
namespace {

constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kSnapshotDir = "--snapshot-dir";

bool is_option(std::string_view argument) { return argument.starts_with('-'); }

}  // namespace

Error usage_error() {
  return Error(
      "参数错误！使用方式：\n    tarlix -- <目标URL>\n示例：\n    tarlix -- https://www.example.com/");
}

Result<CommandLine> parse_command_line(const std::vector<std::string>& args) {
  CommandLine command;
  std::vector<std::string_view> urls;
  bool options_end = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view argument = args[i];
    if (options_end || !is_option(argument)) {
      urls.push_back(argument);
    } else if (argument == kEndOfOptions) {
      options_end = true;
    } else if (argument == "-h" || argument == "--help") {
      command.help = true;
    } else if (argument == "-V" || argument == "--version") {
      command.version = true;
    } else if (argument == "-v" || argument == "--verbose") {
      command.verbose = true;
    } else if (argument == "--json") {
      command.json = true;
    } else if (argument == "--dns-trace") {
      command.dns_trace = true;
    } else if (argument == "--http2") {
      command.http2 = true;
    } else if (argument == kSnapshotDir) {
      if (++i == args.size() || args[i].empty()) return usage_error();
      command.snapshot_dir = args[i];
    } else if (argument.starts_with(std::string(kSnapshotDir) + "=") &&
               argument.size() > kSnapshotDir.size() + 1) {
      command.snapshot_dir = argument.substr(kSnapshotDir.size() + 1);
    } else {
      return usage_error();
    }
  }
  if (command.help || command.version) return command;
  // A directory that is not UTF-8 could be shown in no log line or JSON
  // document as the path it is.
  if (!text::is_valid_utf8(command.snapshot_dir)) return usage_error();
  if (urls.size() != 1 || !text::is_valid_utf8(urls.front())) return usage_error();
  command.url = urls.front();
  return command;
}

bool json_requested(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size() && args[i] != kEndOfOptions; ++i) {
    if (args[i] == "--json") return true;
    if (args[i] == kSnapshotDir) ++i;  // its value is no option
  }
  return false;
}

std::string help_text() {
  return fmt::format(
      R"(tarlix {} — 检测一个网站：校验URL、DNS诊断、计时连接与页面下载、评价合规性与性能。

用法：
    tarlix [选项] [--] <目标URL>

选项：
    -h, --help              显示本帮助并退出
    -V, --version           显示版本号并退出
    -v, --verbose           同时显示调试日志：解析后的URL、失败原因、HTTP各阶段耗时
        --json              在标准输出上输出一个JSON文档，代替文字报告
        --http2             对https网址通过ALPN提供HTTP/2（默认只用HTTP/1.1）
        --snapshot-dir DIR  把网页快照保存到已存在的目录DIR，而不是当前目录
        --dns-trace         多级DNS服务器信息取自真实网络：系统的DNS服务器，
                            以及从根服务器逐级查询得到的委派路径和权威服务器
    --                      其后的参数一律作为URL

环境变量：
    TARLIX_LOG         日志过滤：逗号分隔的级别、目标或“目标=级别”，末尾可加“/正则表达式”
    TARLIX_LOG_STYLE   always、never或其他值（自动）；日志行从不带样式
    HTTP_PROXY、HTTPS_PROXY、ALL_PROXY、NO_PROXY（也可小写）
                       代理设置；未设置时使用系统代理设置

退出状态：
    0   报告已输出（评价结论为负面时也是0）
    1   任何失败：参数错误、URL无效，或某一阶段失败

示例：
    tarlix https://www.example.com/
    mkdir snapshots
    tarlix --json --snapshot-dir snapshots -- https://www.example.com/
)",
      tarlix_version());
}

std::string version_text() { return fmt::format("tarlix {}\n", tarlix_version()); }

}  // namespace tarlix::cli
