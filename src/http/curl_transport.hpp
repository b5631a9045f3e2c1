// The transport on libcurl.
#pragma once

#include <memory>

#include "common/result.hpp"
#include "http/transport.hpp"

namespace tarlix::http {

/// A transport on one libcurl handle that keeps its connections for reuse.
/// It speaks HTTP/1.1 only (over TCP and TLS), to http and https URLs only,
/// with certificate and host-name verification on; it follows no redirects,
/// sends the fields User-Agent (`user_agent`) and Accept "*/*" and no other,
/// asks for no content coding, and reads no proxy setting of its own. Fails
/// when libcurl cannot be set up, with libcurl's reason.
Result<std::unique_ptr<Transport>> make_curl_transport(const std::string& user_agent,
                                                       const TlsTrust& trust);

}  // namespace tarlix::http
