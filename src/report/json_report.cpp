#include "report/json_report.hpp"

#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "common/ip_address.hpp"
#include "common/version.hpp"
#include "logging/secrets.hpp"
#include "platform/console.hpp"
#include "records/status_text.hpp"
#include "report/grading.hpp"
#include "text/json.hpp"
#include "url/redact.hpp"

namespace tarlix::report {
namespace {

// Writes one JSON value after another, with the commas between the members
// of an object or the elements of an array.
class JsonWriter {
 public:
  JsonWriter& begin_object() { return open('{'); }
  JsonWriter& end_object() { return close('}'); }
  JsonWriter& begin_array() { return open('['); }
  JsonWriter& end_array() { return close(']'); }

  JsonWriter& key(std::string_view name) {
    separate();
    text::append_json_string(out_, name);
    out_ += ':';
    after_key_ = true;
    return *this;
  }

  // Every string value passes through the run's secrets before it is
  // escaped, which would hide a secret with a quote or a backslash in it.
  JsonWriter& string(std::string_view value) {
    separate();
    text::append_json_string(out_, log::mask_secrets(value));
    return *this;
  }
  JsonWriter& boolean(bool value) { return raw(value ? "true" : "false"); }
  JsonWriter& number(std::uint64_t value) { return raw(fmt::format("{}", value)); }
  JsonWriter& number(double value) { return raw(fmt::format("{}", value)); }
  JsonWriter& null() { return raw("null"); }

  // A string, or null when `value` is empty.
  JsonWriter& string_or_null(std::string_view value) { return value.empty() ? null() : string(value); }

  std::string finish() && { return std::move(out_) + "\n"; }

 private:
  JsonWriter& raw(std::string_view text) {
    separate();
    out_ += text;
    return *this;
  }
  JsonWriter& open(char bracket) {
    separate();
    out_ += bracket;
    first_.push_back(true);
    return *this;
  }
  JsonWriter& close(char bracket) {
    out_ += bracket;
    first_.pop_back();
    return *this;
  }
  // A comma before every member or element but the first; none after a key.
  void separate() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (first_.empty()) return;
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }

  std::string out_;
  std::vector<bool> first_;  // per open object or array: nothing written in it yet
  bool after_key_ = false;
};

double milliseconds(Duration duration) {
  return static_cast<double>(duration.secs) * 1000.0 + static_cast<double>(duration.nanos) / 1e6;
}

void write_servers(JsonWriter& json, std::string_view key, const std::vector<DnsServerInfo>& list) {
  json.key(key).begin_array();
  for (const DnsServerInfo& server : list) {
    json.begin_object();
    json.key("address").string(format_ip(server.address));
    json.key("port").number(std::uint64_t{server.port});
    json.key("name");
    if (server.name) {
      json.string(*server.name);
    } else {
      json.null();
    }
    json.key("role").string(display_text(server.server_type));
    json.end_object();
  }
  json.end_array();
}

void write_dns(JsonWriter& json, const DnsResolution& dns) {
  json.key("dns").begin_object();
  json.key("host").string(dns.domain);
  json.key("duration_ms").number(milliseconds(dns.elapsed));
  json.key("addresses").begin_array();
  for (const IpAddress& address : dns.ip_addresses) json.string(format_ip(address));
  json.end_array();
  json.key("ipv4_count").number(std::uint64_t{dns.ipv4_count});
  json.key("ipv6_count").number(std::uint64_t{dns.ipv6_count});
  write_servers(json, "local_servers", dns.local_servers);
  write_servers(json, "recursive_servers", dns.recursive_servers);
  write_servers(json, "authoritative_servers", dns.authoritative_servers);
  write_servers(json, "query_path", dns.query_path);
  json.end_object();
}

void write_phase(JsonWriter& json, std::string_view key, const std::optional<Duration>& phase) {
  json.key(key);
  if (phase) {
    json.number(milliseconds(*phase));
  } else {
    json.null();
  }
}

void write_timings(JsonWriter& json, std::string_view key, const PhaseTimings& timings) {
  json.key(key).begin_object();
  write_phase(json, "dns", timings.name_lookup);
  write_phase(json, "connect", timings.connect);
  write_phase(json, "tls", timings.tls_handshake);
  write_phase(json, "ttfb", timings.first_byte);
  write_phase(json, "transfer", timings.transfer);
  write_phase(json, "total", timings.total);
  json.end_object();
}

void write_http(JsonWriter& json, const WebsiteReport& report) {
  const ExchangeDetails& details = report.details;
  const ConnectionInfo& connection = details.get.connection;
  json.key("http").begin_object();
  json.key("status").number(std::uint64_t{details.status_code});
  json.key("reason");
  if (auto phrase = reason_phrase(details.status_code)) {
    json.string(*phrase);
  } else {
    json.null();
  }
  json.key("http_version").string_or_null(connection.http_version);
  json.key("remote_address").string_or_null(connection.remote_address);
  json.key("remote_port");
  if (connection.remote_port != 0) {
    json.number(std::uint64_t{connection.remote_port});
  } else {
    json.null();
  }
  json.key("proxy").string_or_null(connection.proxy);
  json.key("tls");
  if (connection.tls) {
    json.begin_object();
    json.key("version").string_or_null(connection.tls->version);
    json.key("cipher").string_or_null(connection.tls->cipher);
    json.end_object();
  } else {
    json.null();
  }
  json.key("redirects").begin_array();
  for (const RedirectHop& hop : details.redirects) {
    json.begin_object();
    json.key("url").string(hop.url);
    json.key("status").number(std::uint64_t{hop.status});
    json.key("location").string(hop.location);
    json.end_object();
  }
  json.end_array();
  json.key("connect_time_ms").number(milliseconds(report.connect_time));
  write_timings(json, "head_timings_ms", details.head.timings);
  write_timings(json, "timings_ms", details.get.timings);
  json.end_object();
}

}  // namespace

std::string json_report(const WebsiteReport& report) {
  JsonWriter json;
  json.begin_object();
  json.key("ok").boolean(true);
  json.key("tarlix_version").string(tarlix_version());
  json.key("url").string(report.url);
  json.key("checked_at").string(report.checked_at);
  write_dns(json, report.dns);
  write_http(json, report);

  json.key("page").begin_object();
  json.key("content_size").number(report.content_size);
  json.key("encoding").string(report.details.encoding);
  json.key("snapshot").string(report.details.snapshot_path);
  json.end_object();

  json.key("compliance").begin_object();
  json.key("status_code").boolean(report.status_ok);
  json.key("security_headers").boolean(report.security_headers_ok);
  json.key("missing_security_headers").begin_array();
  for (const std::string& name : report.details.missing_security_headers) json.string(name);
  json.end_array();
  json.key("utf8").boolean(report.utf8_ok);
  json.key("core_tags").boolean(report.html_tags_ok);
  json.end_object();

  json.key("performance").begin_object();
  json.key("total_time_ms").number(milliseconds(report.total_time));
  json.key("download_speed_kbps").number(report.download_speed);
  json.key("grade").string(name_text(report.performance_level));
  json.end_object();

  json.key("verdict").begin_object();
  json.key("positive").boolean(report.verdict == kPositiveVerdict);
  json.key("text").string(report.verdict);
  json.end_object();

  json.end_object();
  return std::move(json).finish();
}

std::string json_failure(std::optional<std::string_view> url, std::string_view stage,
                         const Error& error) {
  JsonWriter json;
  json.begin_object();
  json.key("ok").boolean(false);
  json.key("tarlix_version").string(tarlix_version());
  json.key("url");
  if (url) {
    json.string(url::mask_typed_password(*url));
  } else {
    json.null();
  }
  json.key("error").begin_object();
  json.key("stage").string(stage);
  json.key("message").string(url::mask_passwords_in_text(error.message()));
  json.key("causes").begin_array();
  for (const Error* cause = error.cause(); cause != nullptr; cause = cause->cause()) {
    json.string(url::mask_passwords_in_text(cause->message()));
  }
  json.end_array();
  json.end_object();
  json.end_object();
  return std::move(json).finish();
}

Result<void> print_document(std::string_view document) {
  if (auto written = platform::write_all(document, platform::write_standard_output); !written) {
    return std::move(written).error().context("输出报告失败");
  }
  return {};
}

}  // namespace tarlix::report
