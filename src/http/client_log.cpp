#include "http/client_log.hpp"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "records/status_text.hpp"
#include "logging/log.hpp"
#include "url/redact.hpp"

namespace tarlix::http {
namespace {

void debug(const std::string& message) {
  log::write_record(log::Level::Debug, kClientTarget, kClientTarget, message);
}

// "-" for what the transport could not tell.
std::string_view known(std::string_view text) { return text.empty() ? "-" : text; }

std::string phase(const std::optional<Duration>& duration) {
  return duration ? format_duration(*duration) : std::string("-");
}

}  // namespace

void log_exchange(std::string_view method, const url::Url& url, std::uint16_t status_code,
                  const std::vector<RedirectHop>& redirects, const ExchangeInfo& exchange) {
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
    debug(fmt::format("   TLS: {}, {}", known(connection.tls->version), known(connection.tls->cipher)));
  }
  const PhaseTimings& t = exchange.timings;
  debug(fmt::format(
      "   phases: name lookup {}, connect {}, TLS handshake {}, first byte {}, transfer {}, "
      "total {}",
      phase(t.name_lookup), phase(t.connect), phase(t.tls_handshake), phase(t.first_byte),
      phase(t.transfer), phase(t.total)));
}

void log_redirect_not_followed(std::uint16_t status_code, const Error& reason) {
  if (!log::level_enabled(log::Level::Debug)) return;
  debug(fmt::format("   redirect not followed: {}: {}", format_status(status_code),
                    reason.message()));
}

}  // namespace tarlix::http
