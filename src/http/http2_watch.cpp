#include "http/http2_watch.hpp"

#include <nghttp2/nghttp2.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/next_symbol.hpp"

namespace tarlix::http {

namespace {

// The watches alive, and the callbacks that libcurl handed to nghttp2 (the
// same functions for every session it opens).
struct Registry {
  std::mutex mutex;
  std::vector<Http2Watch*> watches;
  std::atomic<nghttp2_on_frame_recv_callback> frame_received = nullptr;
  std::atomic<nghttp2_on_frame_send_callback> frame_sent = nullptr;
  std::atomic<nghttp2_on_header_callback> header = nullptr;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

// nghttp2's own definition of the function `name`, past the program's.
template <typename Function>
Function library_function(const char* name) {
  static_assert(sizeof(Function) == sizeof(void*));
  void* address = platform::next_symbol(name);
  Function function = nullptr;
  std::memcpy(&function, &address, sizeof function);
  return function;
}

// The watch of the easy handle that owns `stream_id` on `session`, which it
// then takes for its session; nullptr for none. The registry's mutex is held.
Http2Watch* watch_of(nghttp2_session* session, std::int32_t stream_id) {
  if (stream_id == 0) return nullptr;
  // libcurl gives every stream its easy handle as user data.
  const void* easy = nghttp2_session_get_stream_user_data(session, stream_id);
  if (easy == nullptr) return nullptr;
  auto& watches = registry().watches;
  auto found = std::find_if(watches.begin(), watches.end(),
                            [&](const Http2Watch* watch) { return watch->easy_ == easy; });
  if (found == watches.end()) return nullptr;
  (*found)->session_ = session;
  return *found;
}

// Records a GOAWAY on `session` for every stream watched there.
void record_goaway(nghttp2_session* session, std::uint32_t code, bool sent) {
  for (Http2Watch* watch : registry().watches) {
    if (watch->session_ != session) continue;
    auto& seen = sent ? watch->facts_.goaway_sent : watch->facts_.goaway_received;
    if (!seen) seen = code;
  }
}

void record_received(nghttp2_session* session, const nghttp2_frame& frame) {
  std::lock_guard lock(registry().mutex);
  if (frame.hd.stream_id == 0) {
    if (frame.hd.type == NGHTTP2_GOAWAY) record_goaway(session, frame.goaway.error_code, false);
    return;
  }
  Http2Watch* watch = watch_of(session, frame.hd.stream_id);
  if (watch == nullptr) return;
  Http2StreamFacts& facts = watch->facts_;
  facts.observed = true;
  switch (frame.hd.type) {
    case NGHTTP2_HEADERS:
      facts.end_header_block();
      break;
    case NGHTTP2_RST_STREAM:
      if (!facts.reset) facts.reset = frame.rst_stream.error_code;
      break;
    default:
      break;
  }
  const bool may_end = frame.hd.type == NGHTTP2_DATA || frame.hd.type == NGHTTP2_HEADERS;
  if (may_end && (frame.hd.flags & NGHTTP2_FLAG_END_STREAM) != 0) facts.end_stream = true;
}

void record_sent(nghttp2_session* session, const nghttp2_frame& frame) {
  std::lock_guard lock(registry().mutex);
  if (frame.hd.stream_id == 0) {
    if (frame.hd.type == NGHTTP2_GOAWAY) record_goaway(session, frame.goaway.error_code, true);
    return;
  }
  (void)watch_of(session, frame.hd.stream_id);  // the request ties the stream to its session
}

void record_field(nghttp2_session* session, const nghttp2_frame& frame, std::string_view name,
                  std::string_view value) {
  if (frame.hd.type != NGHTTP2_HEADERS) return;  // a pushed request's fields
  std::lock_guard lock(registry().mutex);
  if (Http2Watch* watch = watch_of(session, frame.hd.stream_id)) {
    watch->facts_.count_field(name, value);
  }
}

int on_frame_received(nghttp2_session* session, const nghttp2_frame* frame, void* user_data) {
  record_received(session, *frame);
  const auto passed = registry().frame_received.load();
  return passed != nullptr ? passed(session, frame, user_data) : 0;
}

int on_frame_sent(nghttp2_session* session, const nghttp2_frame* frame, void* user_data) {
  record_sent(session, *frame);
  const auto passed = registry().frame_sent.load();
  return passed != nullptr ? passed(session, frame, user_data) : 0;
}

int on_header(nghttp2_session* session, const nghttp2_frame* frame, const std::uint8_t* name,
              std::size_t name_length, const std::uint8_t* value, std::size_t value_length,
              std::uint8_t flags, void* user_data) {
  record_field(session, *frame, std::string_view(reinterpret_cast<const char*>(name), name_length),
               std::string_view(reinterpret_cast<const char*>(value), value_length));
  const auto passed = registry().header.load();
  return passed != nullptr
             ? passed(session, frame, name, name_length, value, value_length, flags, user_data)
             : 0;
}

using FrameSendSetter = void (*)(nghttp2_session_callbacks*, nghttp2_on_frame_send_callback);

// Installs on_frame_sent in `callbacks`, passing on to `passed` (nullptr
// for none).
void install_frame_sent(nghttp2_session_callbacks* callbacks) {
  static const auto set =
      library_function<FrameSendSetter>("nghttp2_session_callbacks_set_on_frame_send_callback");
  if (set != nullptr) set(callbacks, &on_frame_sent);
}

}  // namespace

Http2Watch::Http2Watch(const void* easy) : easy_(easy) {
  std::lock_guard lock(registry().mutex);
  registry().watches.push_back(this);
}

Http2Watch::~Http2Watch() {
  std::lock_guard lock(registry().mutex);
  std::erase(registry().watches, this);
}

void Http2Watch::restart() {
  std::lock_guard lock(registry().mutex);
  facts_ = Http2StreamFacts();
}

Http2StreamFacts Http2Watch::facts() const {
  std::lock_guard lock(registry().mutex);
  return facts_;
}

}  // namespace tarlix::http

// The stand-ins for nghttp2's setters. Each keeps the callback libcurl hands
// over and installs the recording one in its place; the frame-received
// setter, which libcurl always calls, also installs the frame-sent one
// (libcurl 7.88 sets none of its own; a later one that does passes through
// the stand-in below).
extern "C" {

void nghttp2_session_callbacks_set_on_frame_recv_callback(
    nghttp2_session_callbacks* callbacks, nghttp2_on_frame_recv_callback on_frame_recv_callback) {
  using Setter = void (*)(nghttp2_session_callbacks*, nghttp2_on_frame_recv_callback);
  static const auto set = tarlix::http::library_function<Setter>(
      "nghttp2_session_callbacks_set_on_frame_recv_callback");
  if (set == nullptr) return;
  tarlix::http::registry().frame_received = on_frame_recv_callback;
  set(callbacks, &tarlix::http::on_frame_received);
  tarlix::http::install_frame_sent(callbacks);
}

void nghttp2_session_callbacks_set_on_frame_send_callback(
    nghttp2_session_callbacks* callbacks, nghttp2_on_frame_send_callback on_frame_send_callback) {
  tarlix::http::registry().frame_sent = on_frame_send_callback;
  tarlix::http::install_frame_sent(callbacks);
}

void nghttp2_session_callbacks_set_on_header_callback(
    nghttp2_session_callbacks* callbacks, nghttp2_on_header_callback on_header_callback) {
  using Setter = void (*)(nghttp2_session_callbacks*, nghttp2_on_header_callback);
  static const auto set =
      tarlix::http::library_function<Setter>("nghttp2_session_callbacks_set_on_header_callback");
  if (set == nullptr) return;
  tarlix::http::registry().header = on_header_callback;
  set(callbacks, &tarlix::http::on_header);
}

}  // extern "C"
