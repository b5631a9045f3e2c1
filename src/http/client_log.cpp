#include "http/client_log.hpp"

#include <string>

#include <fmt/format.h>

#include "logging/log.hpp"
#include "records/status_text.hpp"

namespace tarlix::http {
namespace {

// `message` made by log::format_shown.
void debug(const std::string& message) {
  log::write_shown_record(log::Level::Debug, kClientTarget, kClientTarget, message);
}

}  // namespace

void log_http2_not_offered(std::string_view why) {
  if (!log::level_enabled(log::Level::Debug)) return;
  debug(log::format_shown("   HTTP/2 not offered: {}; going on over HTTP/1.1", why));
}

void log_redirect_not_followed(std::uint16_t status_code, const Error& reason) {
  if (!log::level_enabled(log::Level::Debug)) return;
  debug(log::format_shown("   redirect not followed: {}: {}", log::made(format_status(status_code)),
                          reason.message()));
}

}  // namespace tarlix::http
