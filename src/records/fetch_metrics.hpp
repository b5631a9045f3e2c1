// The result of the page stage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/duration.hpp"
#include "records/exchange.hpp"
#include "records/header_map.hpp"

namespace tarlix {

/// What the page stage measured. The page itself is never held: it went
/// to the snapshot file as it arrived, and the facts that the evaluation
/// needs were gathered on the way. The page stage puts the record together
/// in one place, from what its connection, page request and snapshot handed
/// over and the run timer's reading.
struct FetchMetrics {
  std::uint16_t status_code = 0;   ///< the GET's final status (after redirects)
  HeaderMap headers;               ///< every field of that response
  std::uint64_t content_size = 0;  ///< bytes of the decoded page text (UTF-8)
  /// The bytes received, after one leading EF BB BF is removed, are
  /// well-formed UTF-8 and do not begin with another EF BB BF.
  bool utf8_compliant = false;
  /// The page text contains "<html", "<head" and "<body" (case-sensitive).
  bool core_tags_present = false;
  std::string encoding;                ///< the name of the encoding the body was decoded in
  std::vector<RedirectHop> redirects;  ///< the GET's redirects, in order
  ExchangeInfo exchange;               ///< the GET's final exchange
  ExchangeInfo head_exchange;          ///< the HEAD's final exchange
  /// From just before the HTTP client is built to the arrival of the HEAD's
  /// final response head: building the client, name resolution, connecting,
  /// the TLS handshake, the HEAD exchange and any redirects.
  Duration connect_time;
  Duration total_time;        ///< the run timer's reading after the snapshot
  std::string snapshot_path;  ///< where the page text was saved
};

}  // namespace tarlix
