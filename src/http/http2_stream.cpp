/*
 * Counts a response stream's head and trailer bytes in the same way as libcurl's HTTP/2 section
 * limit, and turns the finished facts into errors. Each field goes to count_field, and the end of
 * each HEADERS frame's block goes to end_header_block, in arrival order. `head_done` switches
 * counting from head to trailer once a non-1xx head's block has ended. body_cut_short and
 * section_over_limit only read the facts afterwards.
 */
#include "http/http2_stream.hpp"

#include <array>

#include <fmt/format.h>

namespace tarlix::http {

namespace {

// The error codes HTTP/2 defines, by value (RFC 9113, section 7).
constexpr std::array<std::string_view, 14> kErrorNames = {"NO_ERROR",
                                                          "PROTOCOL_ERROR",
                                                          "INTERNAL_ERROR",
                                                          "FLOW_CONTROL_ERROR",
                                                          "SETTINGS_TIMEOUT",
                                                          "STREAM_CLOSED",
                                                          "FRAME_SIZE_ERROR",
                                                          "REFUSED_STREAM",
                                                          "CANCEL",
                                                          "COMPRESSION_ERROR",
                                                          "CONNECT_ERROR",
                                                          "ENHANCE_YOUR_CALM",
                                                          "INADEQUATE_SECURITY",
                                                          "HTTP_1_1_REQUIRED"};

// These pieces rebuild the status line and field lines as they are written out, so that their
// lengths add up to the section's size.
constexpr std::string_view kLineBreak = "\r\n";
constexpr std::string_view kStatusName = ":status";
constexpr std::string_view kStatusPrefix = "HTTP/2 ";
constexpr std::string_view kStatusSuffix = " \r\n";
constexpr std::string_view kFieldSeparator = ": ";

}  // namespace

void Http2StreamFacts::count_field(std::string_view name, std::string_view value) {
  observed = true;
  if (head_done) {
    // Once the final head is done, every field is a trailer field, ":status" included.
    trailer_bytes += name.size() + kFieldSeparator.size() + value.size() + kLineBreak.size();
  } else if (name == kStatusName) {
    // For status 200: "HTTP/2 " (7) + "200" (3) + " \r\n" (3) = 13 bytes.
    head_bytes += kStatusPrefix.size() + value.size() + kStatusSuffix.size();
    // A 1xx status marks an interim head, so the next HEADERS block still counts toward the head.
    final_status = !value.starts_with('1');
  } else {
    // For "content-type: text/html": 12 + 2 + 9 + 2 = 25 bytes.
    head_bytes += name.size() + kFieldSeparator.size() + value.size() + kLineBreak.size();
  }
}

void Http2StreamFacts::end_header_block() {
  observed = true;
  // A trailer block adds no blank line to either count.
  if (head_done) return;
  head_bytes += kLineBreak.size();
  // A 1xx head leaves `head_done` false, so its bytes and the next head's share one count.
  head_done = final_status;
}

std::string http2_error_name(std::uint32_t code) {
  // Codes below 14 index the table: 8 gives "CANCEL", and 0x1f gives "0x1f".
  if (code < kErrorNames.size()) return std::string(kErrorNames[code]);
  return fmt::format("0x{:x}", code);
}

std::optional<Error> body_cut_short(const Http2StreamFacts& facts) {
  // The order of checks below decides the message when several causes were seen: a reset wins over
  // our GOAWAY, which wins over the server's.
  if (!facts.observed || facts.end_stream) return std::nullopt;
  if (facts.reset) {
    return Error(fmt::format(
        "the server reset the HTTP/2 stream with RST_STREAM {} before the end of the body",
        http2_error_name(*facts.reset)));
  }
  if (facts.goaway_sent) {
    return Error(fmt::format(
        "the client ended the HTTP/2 connection with GOAWAY {} before the end of the body",
        http2_error_name(*facts.goaway_sent)));
  }
  if (facts.goaway_received) {
    return Error(fmt::format(
        "the server ended the HTTP/2 connection with GOAWAY {} before the end of the body",
        http2_error_name(*facts.goaway_received)));
  }
  // The stream was seen but none of the recorded causes applies.
  return Error("the HTTP/2 stream ended without END_STREAM: the body is cut short");
}

std::optional<Error> section_over_limit(const Http2StreamFacts& facts) {
  // Reaching the limit exactly counts, so a head of 131072 bytes fails.
  if (facts.head_bytes >= kHttp2SectionLimit) {
    return Error(fmt::format("the response head over HTTP/2 reached libcurl's limit of {} bytes",
                             kHttp2SectionLimit));
  }
  if (facts.trailer_bytes >= kHttp2SectionLimit) {
    return Error(fmt::format("the trailer over HTTP/2 reached libcurl's limit of {} bytes",
                             kHttp2SectionLimit));
  }
  return std::nullopt;
}

}  // namespace tarlix::http
