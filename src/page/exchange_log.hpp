// The debug records of the page stage's two exchanges (the HEAD and the GET):
// what the client learnt about each. They go out under the client's own
// target, "tarlix::http", so that one filter directive shows or hides all
// that concerns HTTP.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.hpp"
#include "records/certificate_info.hpp"
#include "records/exchange.hpp"
#include "url/url.hpp"

namespace tarlix::page {

/// Logs at debug level what the client learnt about one request: the method,
/// the URL and the final status with the address connected to and the HTTP
/// version; one line per redirect followed; the TLS version and cipher, and
/// the server's certificate (certificate_lines, counted from the wall
/// clock's time) once per TLS session: not for an exchange that reused the
/// connection of an earlier one (the GET after the HEAD), whose records
/// showed it; the time of each phase ("-" for a phase the transport
/// cannot tell apart, and for an address, version or cipher it cannot tell).
/// URLs show passwords masked. Formats nothing, and reads no clock, when
/// debug lines are off.
void log_exchange(std::string_view method, const url::Url& url, std::uint16_t status_code,
                  const std::vector<RedirectHop>& redirects, const ExchangeInfo& exchange);

/// As above, with the certificate's remaining days counted from `clock`.
void log_exchange(std::string_view method, const url::Url& url, std::uint16_t status_code,
                  const std::vector<RedirectHop>& redirects, const ExchangeInfo& exchange,
                  const WallClock& clock);

/// The debug lines that show a server's certificate, each beginning with
/// three blanks, "-" for a fact the system could not tell, control
/// characters escaped, the run's secrets masked in the names and the key's
/// and signature's texts but never in the dates, counts, serial or
/// fingerprint (log::format_shown):
///   "   certificate: CN=www.example.com, issued by CN=Example CA"
///   "   certificate names: www.example.com, example.com" ("(none)" for none)
///   "   certificate valid: 2026-01-01T00:00:00Z to 2026-12-01T00:00:00Z, 12 days remaining"
///   "   certificate key: EC P-256, signature ecdsa-with-SHA256, serial 0A1B, 2 certificates sent"
///   "   certificate SHA-256: 8C:32:…"
/// The days remaining count from `check_time` (days_remaining: "1 day",
/// and "-3 days" once it has passed). Cannot fail.
std::vector<std::string> certificate_lines(const CertificateInfo& certificate,
                                           std::chrono::system_clock::time_point check_time);

}  // namespace tarlix::page
