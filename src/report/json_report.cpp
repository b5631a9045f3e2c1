/*
 * Renders either a finished WebsiteReport or a failed run's error as a one-line JSON document,
 * through a streaming writer that tracks commas with a stack of open containers. The report path
 * writes the version, URL, check time, DNS, HTTP, page, compliance, security headers, performance
 * and verdict in a fixed order. The failure path writes the stage, the message and its chain of
 * causes, and, when the error carries them, a rejected certificate and the DNS facts learned so
 * far. Outside text goes through string(), which masks secrets before escaping; values the run
 * built go through made(), unmasked.
 */
#include "report/json_report.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/ip_address.hpp"
#include "common/version.hpp"
#include "logging/secrets.hpp"
#include "records/dns_trace.hpp"
#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "records/certificate_info.hpp"
#include "records/status_text.hpp"
#include "report/grading.hpp"
#include "text/ascii.hpp"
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

  // Sets after_key_ so that the value written next gets no comma; each key must be followed by
  // exactly one value, either a scalar or a begin_ call.
  JsonWriter& key(std::string_view name) {
    separate();
    text::append_json_string(out_, name);
    out_ += ':';
    after_key_ = true;
    return *this;
  }

  // A text from outside passes through the run's secrets before it is
  // escaped, which would hide a secret with a quote or a backslash in it.
  JsonWriter& string(std::string_view value) {
    separate();
    text::append_json_string(out_, log::mask_secrets(value));
    return *this;
  }
  // A value the run made itself (a time, an enumeration's text, an address,
  // its own file name): never masked, so that a password that occurs in it
  // cannot make it wrong or the document invalid.
  JsonWriter& made(std::string_view value) {
    separate();
    text::append_json_string(out_, value);
    return *this;
  }
  JsonWriter& boolean(bool value) { return raw(value ? "true" : "false"); }
  JsonWriter& number(std::uint64_t value) { return raw(fmt::format("{}", value)); }
  JsonWriter& number(std::int64_t value) { return raw(fmt::format("{}", value)); }
  // Formatted with fmt's default formatting for a double, which writes a whole number such as
  // 1000.0 as 1000.
  JsonWriter& number(double value) { return raw(fmt::format("{}", value)); }
  JsonWriter& null() { return raw("null"); }

  // A string, or null when `value` is empty.
  JsonWriter& string_or_null(std::string_view value) {
    return value.empty() ? null() : string(value);
  }
  // A string, or null when there is none.
  JsonWriter& optional_string(const std::optional<std::string>& value) {
    return value ? string(*value) : null();
  }

  // Takes the writer by rvalue so the buffer is moved out rather than copied; the line feed ends
  // the one-line document.
  std::string finish() && { return std::move(out_) + "\n"; }

 private:
  JsonWriter& raw(std::string_view text) {
    separate();
    out_ += text;
    return *this;
  }
  // The bracket is separated like any other value, so an array of objects gets its commas, and
  // then a fresh flag is pushed for the container's own contents.
  JsonWriter& open(char bracket) {
    separate();
    out_ += bracket;
    first_.push_back(true);
    return *this;
  }
  // No separate() call, because a closing bracket never takes a comma; popping the flag means
  // every end_ call must nest inside its matching begin_ call.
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
    // Outside every container, as for the outermost object, there is nothing to separate.
    if (first_.empty()) return;
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }

  std::string out_;
  std::vector<bool> first_;  // per open object or array: nothing written in it yet
  bool after_key_ = false;
};

// A value the run made, or null when it is empty.
void made_or_null(JsonWriter& json, std::string_view value) {
  // Used for connection facts where an empty text means the value was not learned.
  if (value.empty()) {
    json.null();
  } else {
    json.made(value);
  }
}

// For example 1 s and 250,000 ns give 1000.25 ms; the fraction below a millisecond is kept.
double milliseconds(Duration duration) {
  return static_cast<double>(duration.secs) * 1000.0 + static_cast<double>(duration.nanos) / 1e6;
}

void write_servers(JsonWriter& json, std::string_view key, const std::vector<DnsServerInfo>& list) {
  json.key(key).begin_array();
  for (const DnsServerInfo& server : list) {
    json.begin_object();
    json.key("address").made(format_ip(server.address));
    // The braces widen the port to uint64_t to pick the unsigned overload, and they reject any
    // narrowing conversion.
    json.key("port").number(std::uint64_t{server.port});
    json.key("name");
    // A server's name came from outside, so it is masked; its address and role are built by the
    // run and are not.
    if (server.name) {
      json.string(*server.name);
    } else {
      json.null();
    }
    json.key("role").made(display_text(server.server_type));
    json.end_object();
  }
  json.end_array();
}

void write_addresses(JsonWriter& json, std::string_view key, const std::vector<IpAddress>& list) {
  json.key(key).begin_array();
  for (const IpAddress& address : list) json.made(format_ip(address));
  json.end_array();
}

void write_optional_string(JsonWriter& json, std::string_view key,
                           const std::optional<std::string>& value) {
  json.key(key);
  if (value) {
    json.string(*value);
  } else {
    json.null();
  }
}

void write_hop(JsonWriter& json, const DnsTraceHop& hop) {
  json.begin_object();
  json.key("zone").string(hop.zone);
  json.key("server").string(hop.server);
  json.key("address").made(format_ip(hop.address));
  json.key("transport").made(transport_text(hop.transport));
  json.key("name").string(hop.name);
  json.key("type").made(hop.type);
  // Round-trip time is a fractional millisecond number, like every other duration in the document.
  json.key("rtt_ms").number(milliseconds(hop.rtt));
  json.key("rcode");
  if (hop.rcode) {
    json.made(*hop.rcode);
  } else {
    json.null();
  }
  json.key("referral");
  if (hop.referral) {
    json.begin_object();
    json.key("zone").string(hop.referral->zone);
    json.key("servers").begin_array();
    for (const std::string& server : hop.referral->servers) json.string(server);
    json.end_array();
    json.end_object();
  } else {
    json.null();
  }
  json.key("answer");
  if (hop.answer) {
    json.begin_object();
    write_addresses(json, "addresses", hop.answer->addresses);
    write_optional_string(json, "cname", hop.answer->cname);
    json.end_object();
  } else {
    json.null();
  }
  write_optional_string(json, "failure", hop.failure);
  json.end_object();
}

// Stopped breaks out to the return after the switch, so a value outside the four enumerators also
// reads "stopped".
std::string_view outcome_text(DnsTraceOutcome outcome) {
  switch (outcome) {
    case DnsTraceOutcome::Addresses:
      return "addresses";
    case DnsTraceOutcome::NoData:
      return "nodata";
    case DnsTraceOutcome::NxDomain:
      return "nxdomain";
    case DnsTraceOutcome::Stopped:
      break;
  }
  return "stopped";
}

// The walk's hops, its time and how it ended; null for each without one.
void write_trace(JsonWriter& json, const std::optional<DnsTrace>& trace) {
  // The trace keys are always written, as null when no walk ran, so the document has the same
  // shape with either source.
  json.key("source").made(trace ? "trace" : "built-in");
  if (!trace) {
    json.key("trace").null();
    json.key("trace_ms").null();
    json.key("trace_result").null();
    return;
  }
  json.key("trace").begin_array();
  for (const DnsTraceHop& hop : trace->hops) write_hop(json, hop);
  json.end_array();
  json.key("trace_ms").number(milliseconds(trace->elapsed));
  json.key("trace_result").begin_object();
  json.key("outcome").made(outcome_text(trace->outcome));
  write_addresses(json, "addresses", trace->addresses);
  json.key("aliases").begin_array();
  for (const std::string& alias : trace->aliases) json.string(alias);
  json.end_array();
  write_optional_string(json, "zone", trace->zone);
  json.key("name_servers").begin_array();
  for (const DelegatedServer& server : trace->name_servers) {
    json.begin_object();
    json.key("name").string(server.name);
    write_addresses(json, "addresses", server.addresses);
    write_optional_string(json, "lookup_failure", server.lookup_failure);
    json.end_object();
  }
  json.end_array();
  json.key("stop");
  if (trace->stop) {
    json.begin_object();
    // An empty stop zone becomes null rather than "".
    json.key("zone").string_or_null(trace->stop->zone);
    json.key("name").string(trace->stop->name);
    json.key("reason").string(trace->stop->reason);
    json.end_object();
  } else {
    json.null();
  }
  json.end_object();
}

// The four server lists and the walk.
void write_dns_servers(JsonWriter& json, const DnsResolution& dns) {
  // Shared with json_failure, whose "dns" member lists the same servers and walk without the
  // address results.
  write_servers(json, "local_servers", dns.local_servers);
  write_servers(json, "recursive_servers", dns.recursive_servers);
  write_servers(json, "authoritative_servers", dns.authoritative_servers);
  write_servers(json, "query_path", dns.query_path);
  write_trace(json, dns.trace);
}

void write_dns(JsonWriter& json, const DnsResolution& dns) {
  json.key("dns").begin_object();
  json.key("host").string(dns.domain);
  json.key("duration_ms").number(milliseconds(dns.elapsed));
  write_addresses(json, "addresses", dns.ip_addresses);
  // The counts are widened through braces to the unsigned overload, as the port is.
  json.key("ipv4_count").number(std::uint64_t{dns.ipv4_count});
  json.key("ipv6_count").number(std::uint64_t{dns.ipv6_count});
  write_dns_servers(json, dns);
  json.end_object();
}

// A phase that was not measured is null rather than 0, so a missing phase is not read as an
// instant one.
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

// The facts of a certificate; `days_remaining` counts from the check time.
void write_certificate(JsonWriter& json, const CertificateInfo& certificate,
                       std::optional<std::int64_t> days_remaining) {
  json.begin_object();
  json.key("subject").optional_string(certificate.subject);
  json.key("issuer").optional_string(certificate.issuer);
  json.key("subject_alt_names");
  if (certificate.subject_alt_names) {
    json.begin_array();
    for (const std::string& name : *certificate.subject_alt_names) json.string(name);
    json.end_array();
  } else {
    json.null();
  }
  json.key("serial");
  if (certificate.serial) {
    json.made(*certificate.serial);
  } else {
    json.null();
  }
  // Both validity bounds are rendered in UTC RFC 3339 by utc_rfc3339 and written unmasked, because
  // the run made the text.
  const auto time = [&](std::string_view key, const std::optional<std::chrono::sys_seconds>& at) {
    json.key(key);
    if (at) {
      json.made(utc_rfc3339(*at));
    } else {
      json.null();
    }
  };
  time("not_before", certificate.not_before);
  time("not_after", certificate.not_after);
  // The count is signed, so a certificate that has already expired gives a negative number.
  json.key("days_remaining");
  if (days_remaining) {
    json.number(*days_remaining);
  } else {
    json.null();
  }
  json.key("public_key").optional_string(certificate.public_key);
  json.key("signature_algorithm").optional_string(certificate.signature_algorithm);
  json.key("sha256_fingerprint");
  if (certificate.sha256_fingerprint) {
    json.made(*certificate.sha256_fingerprint);
  } else {
    json.null();
  }
  json.key("chain_length");
  if (certificate.chain_length) {
    json.number(std::uint64_t{*certificate.chain_length});
  } else {
    json.null();
  }
  json.end_object();
}

// The assessment of every security header, keyed by its lower-case name,
// and of every cookie.
void write_security_headers(JsonWriter& json, const SecurityHeaders& assessed) {
  json.key("security_headers").begin_object();
  for (const HeaderAssessment& header : assessed.headers) {
    // The key is lower-cased, for example "X-Frame-Options" becomes "x-frame-options"; key()
    // escapes the name but never masks it.
    json.key(text::ascii_lowercase(header.name)).begin_object();
    json.key("present").boolean(header.present());
    json.key("value").optional_string(header.value);
    json.key("assessment").made(assessment_name(header.assessment));
    json.key("reason").string_or_null(header.reason);
    json.end_object();
  }
  json.key("cookies").begin_array();
  for (const CookieAssessment& cookie : assessed.cookies) {
    json.begin_object();
    json.key("name").string(cookie.name);
    json.key("secure").boolean(cookie.secure);
    json.key("http_only").boolean(cookie.http_only);
    json.key("same_site").optional_string(cookie.same_site);
    json.key("assessment").made(assessment_name(cookie.assessment));
    json.key("reason").string_or_null(cookie.reason);
    json.end_object();
  }
  json.end_array();
  json.end_object();
}

void write_http(JsonWriter& json, const WebsiteReport& report) {
  const ExchangeDetails& details = report.details;
  const ConnectionInfo& connection = details.get.connection;
  json.key("http").begin_object();
  json.key("status").number(std::uint64_t{details.status_code});
  json.key("reason");
  // A status code with no known reason phrase is written as null.
  if (auto phrase = reason_phrase(details.status_code)) {
    json.made(*phrase);
  } else {
    json.null();
  }
  json.key("http_version");
  made_or_null(json, connection.http_version);
  json.key("remote_address");
  made_or_null(json, connection.remote_address);
  json.key("remote_port");
  // Port 0 means the port was not learned, so it is written as null.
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
    json.key("certificate");
    if (connection.tls->certificate) {
      // The remaining days were worked out when the report was assembled, so this output does not
      // read the clock again.
      write_certificate(json, *connection.tls->certificate, details.certificate_days_remaining);
    } else {
      json.null();
    }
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
  // The HEAD and the GET exchanges were timed separately, so each gets its own timings object.
  write_timings(json, "head_timings_ms", details.head.timings);
  write_timings(json, "timings_ms", details.get.timings);
  json.end_object();
}

}  // namespace

std::string json_report(const WebsiteReport& report) {
  JsonWriter json;
  json.begin_object();
  // "ok" comes first in both documents, so a reader can tell a report from a failure before
  // reading further.
  json.key("ok").boolean(true);
  json.key("tarlix_version").made(tarlix_version());
  json.key("url").string(report.url);
  json.key("checked_at").made(report.checked_at);
  write_dns(json, report.dns);
  write_http(json, report);

  json.key("page").begin_object();
  json.key("content_size").number(report.content_size);
  json.key("encoding").made(report.details.encoding);
  json.key("snapshot").made(report.details.snapshot_path);
  json.end_object();

  json.key("compliance").begin_object();
  json.key("status_code").boolean(report.status_ok);
  json.key("security_headers").boolean(report.security_headers_ok);
  json.key("missing_security_headers").begin_array();
  // Header names are written with made(), so they are not masked.
  for (const std::string& name : report.details.missing_security_headers) json.made(name);
  json.end_array();
  json.key("utf8").boolean(report.utf8_ok);
  json.key("core_tags").boolean(report.html_tags_ok);
  json.end_object();
  write_security_headers(json, report.details.security_headers);

  json.key("performance").begin_object();
  json.key("total_time_ms").number(milliseconds(report.total_time));
  json.key("download_speed_kbps").number(report.download_speed);
  json.key("grade").made(name_text(report.performance_level));
  json.end_object();

  json.key("verdict").begin_object();
  json.key("positive").boolean(report.verdict == Verdict::Positive);
  json.key("text").made(verdict_text(report.verdict));
  json.end_object();

  json.end_object();
  // Every container opened above has been closed at this point, so finish returns one complete
  // object.
  return std::move(json).finish();
}

std::string json_failure(std::optional<std::string_view> url, std::string_view stage,
                         const Error& error) {
  // Delegates to the overload below, with the platform's wall clock as the time source for
  // days_remaining.
  return json_failure(url, stage, error, platform::wall_clock_now);
}

std::string json_failure(std::optional<std::string_view> url, std::string_view stage,
                         const Error& error, const WallClock& clock) {
  JsonWriter json;
  json.begin_object();
  json.key("ok").boolean(false);
  json.key("tarlix_version").made(tarlix_version());
  json.key("url");
  if (url) {
    // The URL's password is replaced before string() also masks the run's secrets, so both kinds
    // of masking apply.
    json.string(url::mask_typed_password(*url));
  } else {
    json.null();
  }
  json.key("error").begin_object();
  json.key("stage").made(stage);
  json.key("message").string(url::mask_passwords_in_text(error.message()));
  json.key("causes").begin_array();
  // Follows the chain from the first cause outward until cause() returns null; an error with no
  // cause gives an empty array.
  for (const Error* cause = error.cause(); cause != nullptr; cause = cause->cause()) {
    json.string(url::mask_passwords_in_text(cause->message()));
  }
  json.end_array();
  json.key("certificate");
  const RejectedCertificate* rejected = error.find_detail<RejectedCertificate>();
  // A certificate is written only when the rejection kept the one the server presented; its days
  // are counted from clock() at this moment.
  if (rejected != nullptr && rejected->presented) {
    write_certificate(json, *rejected->presented, days_remaining(*rejected->presented, clock()));
  } else {
    json.null();
  }
  json.end_object();
  // The "dns" member comes after "error" and is present only when the error carries an
  // UnresolvedDns detail.
  if (const auto* unresolved = error.find_detail<UnresolvedDns>()) {
    json.key("dns").begin_object();
    json.key("host").string(unresolved->learned.domain);
    write_dns_servers(json, unresolved->learned);
    json.end_object();
  }
  json.end_object();
  return std::move(json).finish();
}

Result<void> print_document(std::string_view document) {
  // The system's write error is kept as the cause and wrapped with the output failure message.
  if (auto written = platform::write_all(document, platform::StandardStream::Output); !written) {
    return std::move(written).error().context("输出报告失败");
  }
  return {};
}

}  // namespace tarlix::report
