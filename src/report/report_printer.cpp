/*
 * Turns a website report into display rows and delivers them one at a time through a RowWriter
 * callback. write_report calls the section writers in a fixed order: header, DNS details, DNS
 * servers, compliance, performance and conclusion. Each section writer reads the report without
 * changing it, and it either writes a fixed row itself or formats a row through emit. print_report
 * supplies a writer that sends each row to standard output and keeps the first write error in a
 * captured optional.
 */
#include "report/report_printer.hpp"

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/ip_address.hpp"
#include "logging/secrets.hpp"
#include "platform/console.hpp"

namespace tarlix::report {

namespace {

constexpr std::string_view kYes = "✅ 是";
constexpr std::string_view kNo = "❌ 否";

// Returns one of the two fixed marks, which callers pass through log::made.
std::string_view mark(bool ok) { return ok ? kYes : kNo; }

// Any address that is not IPv4 is labelled IPv6.
std::string_view family_name(const IpAddress& address) { return address.is_v4() ? "IPv4" : "IPv6"; }

// Formats one row and hands it on at once: text arguments (the URL, names
// from the network) with the run's secrets masked, numbers and the values
// the report made (log::made) as they are.
template <typename... Args>
void emit(const RowWriter& write_row,
          fmt::format_string<log::detail::ShownArgument<Args>...> format, const Args&... args) {
  write_row(log::format_shown(format, args...));
}

// One "[NN] address:port (name) - kind" row per server.
void write_servers(const std::vector<DnsServerInfo>& servers, const RowWriter& write_row) {
  // Numbering starts at 1 because of the pre-increment, and {:02} is only a minimum width. The
  // first server prints as [01], the tenth as [10] and the hundredth as [100].
  std::size_t position = 0;
  for (const DnsServerInfo& server : servers) {
    emit(write_row, "    [{:02}] {} ({}) - {}\n", ++position,
         log::made(format_ip_port(server.address, server.port)), name_text(server),
         log::made(display_text(server.server_type)));
  }
}

void write_header(const WebsiteReport& report, const RowWriter& write_row) {
  write_row("\n=====================================\n");
  write_row("          网站综合评价报告\n");
  write_row("=====================================\n");
  emit(write_row, "🔗 检测URL: {}\n", report.url);
  emit(write_row, "🕒 检测时间: {}\n", log::made(report.check_time));
  // The KB figure is the byte count divided by 1024 as a double. For example, 1536 bytes prints as
  // "1536 字节 (1.50 KB)".
  emit(write_row, "📦 内容大小: {} 字节 ({:.2f} KB)\n", report.content_size,
       static_cast<double>(report.content_size) / 1024.0);
}

void write_dns_details(const DnsResolution& dns, const RowWriter& write_row) {
  write_row("\n【DNS解析详情】\n");
  emit(write_row, "  • 解析域名: {}\n", dns.domain);
  emit(write_row, "  • 解析耗时: {}\n", log::made(format_duration(dns.elapsed)));
  // The total is the size of the address list, while the IPv4 and IPv6 figures are the
  // resolution's own counters and are not recounted here.
  emit(write_row, "  • 解析结果数量: 共{}个IP (IPv4: {}, IPv6: {})\n", dns.ip_addresses.size(),
       dns.ipv4_count, dns.ipv6_count);
  write_row("  • 所有解析到的IP:\n");
  if (dns.ip_addresses.empty()) {
    write_row("    无解析到的IP地址\n");
    // Returning here means no numbered rows follow the "none" row.
    return;
  }
  std::size_t position = 0;
  for (const IpAddress& address : dns.ip_addresses) {
    emit(write_row, "    [{:02}] {}: {}\n", ++position, log::made(family_name(address)),
         log::made(format_ip(address)));
  }
}

void write_dns_servers(const DnsResolution& dns, const RowWriter& write_row) {
  write_row("\n【多级DNS服务器信息】\n");
  write_row("  🖥️  本地DNS解析器:\n");
  if (dns.local_servers.empty()) {
    write_row("    未检测到本地DNS服务器\n");
  } else {
    write_servers(dns.local_servers, write_row);
  }
  // The built-in tables are never empty; the lists of --dns-trace can be.
  write_row("\n  🔄 递归DNS服务器:\n");
  // Unlike the local list, this case writes the note and still calls write_servers, which writes
  // nothing for an empty list.
  if (dns.recursive_servers.empty()) write_row("    未检测到递归DNS服务器\n");
  write_servers(dns.recursive_servers, write_row);
  write_row("\n  🏛️  权威DNS服务器:\n");
  if (dns.authoritative_servers.empty()) write_row("    未检测到权威DNS服务器\n");
  write_servers(dns.authoritative_servers, write_row);
  write_row("\n  🛣️  DNS查询路径:\n");
  // The loop below writes nothing when the path is empty, so the note is the only row in that
  // case.
  if (dns.query_path.empty()) write_row("    未发出DNS查询\n");
  std::size_t position = 0;
  for (const DnsServerInfo& hop : dns.query_path) {
    // Hop rows put the server type before the address, the reverse of the order write_servers
    // uses.
    emit(write_row, "    [{:02}] {} → {} ({})\n", ++position,
         log::made(display_text(hop.server_type)), log::made(format_ip_port(hop.address, hop.port)),
         name_text(hop));
  }
}

void write_compliance(const WebsiteReport& report, const RowWriter& write_row) {
  write_row("\n【合规性评价】\n");
  emit(write_row, "  • 状态码合规: {}\n", log::made(mark(report.status_ok)));
  emit(write_row, "  • 安全响应头合规: {}\n", log::made(mark(report.security_headers_ok)));
  emit(write_row, "  • 内容编码(UTF-8)合规: {}\n", log::made(mark(report.utf8_ok)));
  emit(write_row, "  • 核心HTML标签存在: {}\n", log::made(mark(report.html_tags_ok)));
}

void write_performance(const WebsiteReport& report, const RowWriter& write_row) {
  write_row("\n【性能评价】\n");
  emit(write_row, "  • 连接建立耗时: {}\n", log::made(format_duration(report.connect_time)));
  emit(write_row, "  • 总请求耗时: {}\n", log::made(format_duration(report.total_time)));
  emit(write_row, "  • 内容下载速度: {:.2f} KB/s\n", report.download_speed);
  emit(write_row, "  • 性能等级: {}\n", log::made(name_text(report.performance_level)));
}

void write_conclusion(const WebsiteReport& report, const RowWriter& write_row) {
  write_row("\n【最终结论】\n");
  emit(write_row, "  {}\n", log::made(verdict_text(report.verdict)));
  write_row("=====================================\n\n");
}

}  // namespace

// Each section opens with its own leading newline, so sections are separated without any extra
// rows here.
void write_report(const WebsiteReport& report, const RowWriter& write_row) {
  write_header(report, write_row);
  write_dns_details(report.dns, write_row);
  write_dns_servers(report.dns, write_row);
  write_compliance(report, write_row);
  write_performance(report, write_row);
  write_conclusion(report, write_row);
}

Result<void> print_report(const WebsiteReport& report) {
  // Each row is a write of its own (its secrets masked as write_report
  // formats it); nothing waits in a buffer. After a failed row the rest is
  // still formatted but not written.
  std::optional<Error> failure;
  write_report(report, [&failure](std::string_view row) {
    if (failure) return;
    if (auto written = platform::write_all(row, platform::StandardStream::Output); !written) {
      // Only the first error is kept, because the check above skips every later write.
      failure.emplace(std::move(written).error());
    }
  });
  // Rows that were written before the failure stay on standard output.
  if (failure) return std::move(*failure).context("输出报告失败");
  return {};
}

}  // namespace tarlix::report
