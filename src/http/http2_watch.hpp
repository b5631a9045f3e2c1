// How the HTTP/2 response streams of a libcurl easy handle end, which
// libcurl 7.88 does not tell: it reports a transfer as a success when the
// server resets the stream with NO_ERROR before END_STREAM, or when the
// connection ends with a GOAWAY (sent for a frame larger than the agreed
// size, say) before it, and its own frame lines are built into debug builds
// of libcurl only.
//
// The watch stands in for the nghttp2 functions through which libcurl hands
// its callbacks to every HTTP/2 session it opens (the program's definitions
// come first in the dynamic linker's order): each callback is wrapped so
// that the frame or header field it is called for is recorded first, then
// passed on to libcurl's unchanged. Where libcurl does not reach nghttp2 as
// a shared library, nothing is recorded and facts() says nothing was
// observed.
#pragma once

#include "http/http2_stream.hpp"

namespace tarlix::http {

/// Records the response streams of one easy handle, from construction to
/// destruction. Thread-safe; libcurl calls the recording side from inside
/// curl_multi_perform.
class Http2Watch {
 public:
  /// Watches the streams of `easy` (a CURL*), which outlives the watch.
  explicit Http2Watch(const void* easy);
  ~Http2Watch();
  Http2Watch(const Http2Watch&) = delete;
  Http2Watch& operator=(const Http2Watch&) = delete;

  /// Forgets what was seen: called before each request.
  void restart();

  /// What was seen of the handle's response stream since the last restart.
  Http2StreamFacts facts() const;

  // Used by the stand-in callbacks (http2_watch.cpp) only.
  const void* easy_ = nullptr;
  const void* session_ = nullptr;  // of the stream seen last
  Http2StreamFacts facts_;
};

}  // namespace tarlix::http
