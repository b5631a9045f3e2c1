/*
 * Writes the debug records of one HTTP exchange under the client's target: a summary line, one
 * line per redirect, a TLS line and the certificate's lines, then the phase timings. Each line is
 * built with log::format_shown, so texts from outside are masked while the run's own values,
 * wrapped in made, are shown as they are. The overload without a clock passes the wall clock,
 * which is read only for the certificate's remaining days.
 */
#include "page/exchange_log.hpp"

#include <optional>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "http/client_log.hpp"
#include "logging/log.hpp"
#include "logging/secrets.hpp"
#include "platform/clock.hpp"
#include "records/status_text.hpp"
#include "text/escape.hpp"
#include "url/redact.hpp"

namespace tarlix::page {
namespace {

// `message` made by log::format_shown: the run's secrets masked in what came
// from outside, the facts the run made as they are.
void debug(const std::string& message) {
  log::write_shown_record(log::Level::Debug, http::kClientTarget, http::kClientTarget, message);
}

// "-" for what the transport could not tell.
std::string_view known(std::string_view text) { return text.empty() ? "-" : text; }

// A phase the transport could not measure is empty and shows as "-"; a measured one is formatted
// by format_duration.
std::string phase(const std::optional<Duration>& duration) {
  return duration ? format_duration(*duration) : std::string("-");
}

// "-" for a fact of a certificate that the system could not tell.
std::string fact(const std::optional<std::string>& text) { return text ? *text : "-"; }

// Only 1 and -1 take the singular: 1 gives "1 day", -1 gives "-1 day", 0 gives "0 days" and -3
// gives "-3 days".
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
  // Returning here skips all formatting, masking and the clock read when debug lines would be
  // dropped anyway.
  if (!log::level_enabled(log::Level::Debug)) return;
  const ConnectionInfo& connection = exchange.connection;
  // The URL has its password masked by masked_href and is then masked again as outside text. The
  // method, status text, address and version are marked made, and the port, a number, is shown as
  // it is.
  debug(log::format_shown("{} {} → {} via {}:{}, HTTP/{}", log::made(method), url::masked_href(url),
                          log::made(format_status(status_code)),
                          log::made(known(connection.remote_address)), connection.remote_port,
                          log::made(known(connection.http_version))));
  // Pre-incremented below, so the first hop is shown as "redirect 1".
  std::size_t position = 0;
  for (const RedirectHop& hop : redirects) {
    debug(log::format_shown("   redirect {}: {} → {} → {}", ++position, hop.url, hop.status,
                            hop.location));
  }
  if (connection.tls) {
    debug(log::format_shown("   TLS: {}, {}", known(connection.tls->version),
                            known(connection.tls->cipher)));
    // A reused connection's certificate was shown with the exchange that
    // opened it.
    if (connection.tls->certificate && !connection.reused) {
      // The clock is read only here, once per certificate shown.
      for (const std::string& line : certificate_lines(*connection.tls->certificate, clock())) {
        debug(line);
      }
    }
  }
  const PhaseTimings& t = exchange.timings;
  debug(log::format_shown(
      "   phases: name lookup {}, connect {}, TLS handshake {}, first byte {}, transfer {}, "
      "total {}",
      log::made(phase(t.name_lookup)), log::made(phase(t.connect)),
      log::made(phase(t.tls_handshake)), log::made(phase(t.first_byte)),
      log::made(phase(t.transfer)), log::made(phase(t.total))));
}

std::vector<std::string> certificate_lines(const CertificateInfo& certificate,
                                           std::chrono::system_clock::time_point check_time) {
  // A missing date shows as "-", a present one in UTC RFC 3339 form.
  const auto date = [](const std::optional<std::chrono::sys_seconds>& when) {
    return when ? utc_rfc3339(*when) : std::string("-");
  };
  // Stays "-" when the alternative names are unknown. It becomes "(none)" when they are known but
  // empty, and otherwise joins them, so {a, b} gives "a, b".
  std::string names = "-";
  if (certificate.subject_alt_names) {
    names = certificate.subject_alt_names->empty()
                ? "(none)"
                : fmt::format("{}", fmt::join(*certificate.subject_alt_names, ", "));
  }
  const std::optional<std::int64_t> days = days_remaining(certificate, check_time);
  // For example, 12 gives "12 days remaining", and an unknown count gives "-".
  const std::string remaining = days ? counted(*days, "day", "days") + " remaining" : "-";
  const std::string sent = certificate.chain_length
                               ? counted(static_cast<std::int64_t>(*certificate.chain_length),
                                         "certificate", "certificates") +
                                     " sent"
                               : "-";
  // The names come from the certificate, the key's and the signature's from
  // the TLS library; the dates, counts, serial and fingerprint are written
  // by the program.
  std::vector<std::string> lines = {
      log::format_shown("   certificate: {}, issued by {}", fact(certificate.subject),
                        fact(certificate.issuer)),
      log::format_shown("   certificate names: {}", names),
      log::format_shown("   certificate valid: {} to {}, {}",
                        log::made(date(certificate.not_before)),
                        log::made(date(certificate.not_after)), log::made(remaining)),
      log::format_shown("   certificate key: {}, signature {}, serial {}, {}",
                        fact(certificate.public_key), fact(certificate.signature_algorithm),
                        log::made(fact(certificate.serial)), log::made(sent)),
      log::format_shown("   certificate SHA-256: {}",
                        log::made(fact(certificate.sha256_fingerprint))),
  };
  // Escaping comes after the masking in format_shown, so a secret that holds a control character
  // is still found and masked before escaping changes its bytes.
  for (std::string& line : lines) line = text::escape_controls(line);
  return lines;
}

}  // namespace tarlix::page
