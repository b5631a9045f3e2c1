#include "page/exchange_log.hpp"

#include <optional>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "http/client_log.hpp"
#include "logging/log.hpp"
#include "platform/clock.hpp"
#include "records/status_text.hpp"
#include "text/escape.hpp"
#include "url/redact.hpp"

namespace tarlix::page {
namespace {

void debug(const std::string& message) {
  log::write_record(log::Level::Debug, http::kClientTarget, http::kClientTarget, message);
}

// "-" for what the transport could not tell.
std::string_view known(std::string_view text) { return text.empty() ? "-" : text; }

std::string phase(const std::optional<Duration>& duration) {
  return duration ? format_duration(*duration) : std::string("-");
}

// "-" for a fact of a certificate that the system could not tell.
std::string fact(const std::optional<std::string>& text) { return text ? *text : "-"; }

std::string counted(std::int64_t count, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", count, count == 1 || count == -1 ? one : many);
}

}  // namespace

void log_exchange(std::string_view method, const url::Url& url, std::uint16_t status_code,
                  const std::vector<RedirectHop>& redirects, const ExchangeInfo& exchange) {
  log_exchange(method, url, status_code, redirects, exchange, platform::wall_clock_now);
}

void log_exchange(std::string_view method, const url::Url& url, std::uint16_t status_code,
                  const std::vector<RedirectHop>& redirects, const ExchangeInfo& exchange,
                  const WallClock& clock) {
  if (!log::level_enabled(log::Level::Debug)) return;
  const ConnectionInfo& connection = exchange.connection;
  debug(fmt::format("{} {} → {} via {}:{}, HTTP/{}", method, url::masked_href(url),
                    format_status(status_code),
                    known(connection.remote_address), connection.remote_port,
                    known(connection.http_version)));
  std::size_t position = 0;
  for (const RedirectHop& hop : redirects) {
    debug(fmt::format("   redirect {}: {} → {} → {}", ++position, hop.url, hop.status,
                      hop.location));
  }
  if (connection.tls) {
    debug(fmt::format("   TLS: {}, {}", known(connection.tls->version),
                      known(connection.tls->cipher)));
    // A reused connection's certificate was shown with the exchange that
    // opened it.
    if (connection.tls->certificate && !connection.reused) {
      for (const std::string& line : certificate_lines(*connection.tls->certificate, clock())) {
        debug(line);
      }
    }
  }
  const PhaseTimings& t = exchange.timings;
  debug(fmt::format(
      "   phases: name lookup {}, connect {}, TLS handshake {}, first byte {}, transfer {}, "
      "total {}",
      phase(t.name_lookup), phase(t.connect), phase(t.tls_handshake), phase(t.first_byte),
      phase(t.transfer), phase(t.total)));
}

std::vector<std::string> certificate_lines(const CertificateInfo& certificate,
                                           std::chrono::system_clock::time_point check_time) {
  const auto date = [](const std::optional<std::chrono::sys_seconds>& when) {
    return when ? utc_rfc3339(*when) : std::string("-");
  };
  std::string names = "-";
  if (certificate.subject_alt_names) {
    names = certificate.subject_alt_names->empty()
                ? "(none)"
                : fmt::format("{}", fmt::join(*certificate.subject_alt_names, ", "));
  }
  const std::optional<std::int64_t> days = days_remaining(certificate, check_time);
  const std::string remaining = days ? counted(*days, "day", "days") + " remaining" : "-";
  const std::string sent =
      certificate.chain_length
          ? counted(static_cast<std::int64_t>(*certificate.chain_length), "certificate",
                    "certificates") + " sent"
          : "-";
  std::vector<std::string> lines = {
      fmt::format("   certificate: {}, issued by {}", fact(certificate.subject),
                  fact(certificate.issuer)),
      fmt::format("   certificate names: {}", names),
      fmt::format("   certificate valid: {} to {}, {}", date(certificate.not_before),
                  date(certificate.not_after), remaining),
      fmt::format("   certificate key: {}, signature {}, serial {}, {}",
                  fact(certificate.public_key), fact(certificate.signature_algorithm),
                  fact(certificate.serial), sent),
      fmt::format("   certificate SHA-256: {}", fact(certificate.sha256_fingerprint)),
  };
  for (std::string& line : lines) line = text::escape_controls(line);
  return lines;
}

}  // namespace tarlix::page
