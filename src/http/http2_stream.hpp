// What was seen of one HTTP/2 response stream, frame by frame, and what it
// means for the response: whether its body is whole, and which bound of
// libcurl's a head or trailer reached. Over HTTP/2 only a frame that carries
// END_STREAM ends a response; a stream reset, a GOAWAY or a closed
// connection before it cuts the body short, whatever the transfer reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace tarlix::http {

/// The most that libcurl keeps of an HTTP/2 response head, and apart from
/// it of a trailer, counted as it writes them out: "HTTP/2 {status} \r\n",
/// then "{name}: {value}\r\n" for each field, then "\r\n" after the head's
/// HEADERS frame. libcurl fails a response once a section holds this many
/// bytes; no option changes it (over HTTP/1.1 its bound is 300 KiB).
inline constexpr std::size_t kHttp2SectionLimit = 128 * 1024;

/// The frames of one response stream as they arrived, and the connection's
/// GOAWAY frames while it was open. Filled by Http2Watch (http2_watch.hpp).
struct Http2StreamFacts {
  bool observed = false;                         ///< a frame or field of the stream was seen
  bool head_done = false;                        ///< the final head's HEADERS frame arrived
  bool end_stream = false;                       ///< a frame with END_STREAM arrived
  std::optional<std::uint32_t> reset;            ///< RST_STREAM's code, from the server
  std::optional<std::uint32_t> goaway_sent;      ///< our GOAWAY's code, first one
  std::optional<std::uint32_t> goaway_received;  ///< the server's GOAWAY code, first one
  std::size_t head_bytes = 0;                    ///< as kHttp2SectionLimit counts them
  std::size_t trailer_bytes = 0;                 ///< as kHttp2SectionLimit counts them
  bool final_status = false;                     ///< the last ":status" field was not 1xx

  /// Counts a field of the stream's header block: of the head until
  /// `head_done`, of the trailer after it.
  void count_field(std::string_view name, std::string_view value);

  /// Takes the end of a HEADERS frame's block: a head's ends with its blank
  /// line, and the final head's sets `head_done`.
  void end_header_block();
};

/// The name of an HTTP/2 error code ("NO_ERROR", "FRAME_SIZE_ERROR"), or
/// "0x{code}" in hexadecimal for a code HTTP/2 does not define. Cannot fail.
std::string http2_error_name(std::uint32_t code);

/// Nothing when the stream ended with END_STREAM or when none of it was
/// observed (then the transport's own report stands). Otherwise the error
/// that says how the body was cut short: "the server reset the HTTP/2
/// stream with RST_STREAM {name} before the end of the body", "the client
/// ended the HTTP/2 connection with GOAWAY {name} before the end of the
/// body", "the server ended the HTTP/2 connection with GOAWAY {name} before
/// the end of the body", or "the HTTP/2 stream ended without END_STREAM:
/// the body is cut short". Cannot fail.
std::optional<Error> body_cut_short(const Http2StreamFacts& facts);

/// Nothing unless a section of the stream reached kHttp2SectionLimit; then
/// "the response head over HTTP/2 reached libcurl's limit of 131072 bytes"
/// or "the trailer over HTTP/2 reached libcurl's limit of 131072 bytes".
/// Cannot fail.
std::optional<Error> section_over_limit(const Http2StreamFacts& facts);

}  // namespace tarlix::http
