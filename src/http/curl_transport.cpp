// The libcurl transport. This is the only file that sees libcurl: the rules
// around the exchange (redirects, proxy choice, time limits) live above it.
//
// The body is never held: each chunk that libcurl reads goes straight to the
// sink. Bytes of the body that arrive with the head, before `read_body` names
// a sink, pause the transfer; libcurl keeps that one chunk and hands it over
// again once `read_body` resumes the transfer.
#include "http/transport.hpp"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "http/certificate_openssl.hpp"
#include "http/http2_stream.hpp"
#include "http/http2_watch.hpp"
#include "platform/file.hpp"
#include "text/escape.hpp"

namespace tarlix::http {

namespace {

// Bytes that libcurl reads from a socket at a time: the largest chunk a
// sink is handed.
constexpr long kReceiveBuffer = 256 * 1024;

// The most that the trailer section of a chunked body may hold, counted
// from its first line: the bound that libcurl applies to a response head.
// libcurl hands each trailer line to the header callback and keeps it too,
// so without a bound a server that sends trailer lines without end takes
// memory without end.
constexpr std::size_t kTrailerLimit = 300 * 1024;

// libcurl refuses a trailer line of this many bytes or more (its line break
// included) and calls that a lack of memory.
constexpr std::size_t kTrailerLineLimit = 4096;

// Once per process, before the first handle; never undone, since the
// process ends soon after the client.
Result<void> global_init() {
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK) return Error(curl_easy_strerror(code));
  return {};
}

bool append_field(curl_slist*& list, const char* field) {
  curl_slist* grown = curl_slist_append(list, field);
  if (grown == nullptr) return false;
  list = grown;
  return true;
}

// The version libcurl spoke, as the JSON document and the log lines show it.
std::string http_version_text(long version) {
  switch (version) {
    case CURL_HTTP_VERSION_1_0:
      return "1.0";
    case CURL_HTTP_VERSION_2_0:
      return "2";
    case CURL_HTTP_VERSION_3:
      return "3";
    default:
      return "1.1";
  }
}

// A phase between two of libcurl's cumulative instants (microseconds since
// the transfer started); zero when the later one is not later.
Duration span(curl_off_t from, curl_off_t to) {
  return Duration::from_nanos(to > from ? static_cast<std::uint64_t>(to - from) * 1000 : 0);
}

class CurlTransport final : public Transport {
 public:
  CurlTransport() = default;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;
  ~CurlTransport() override;

  // Creates the handles and applies the settings that hold for every request.
  Result<void> init(const std::string& user_agent, const TlsTrust& trust, bool offer_http2);

  Result<ResponseHead> send(const TransportRequest& request, Deadline deadline) override;
  Result<void> read_body(BodySink* sink, Deadline deadline) override;
  ExchangeInfo last_exchange() const override { return exchange_; }
  // The last transfer failed at its proxy: its name or its connection. (A
  // request whose head arrived went past the proxy.)
  bool proxy_unreachable() const override {
    return proxied_ && !head_taken_ &&
           (outcome_ == CURLE_COULDNT_RESOLVE_PROXY || outcome_ == CURLE_COULDNT_CONNECT);
  }

 private:
  // libcurl calls these from inside curl_multi_perform; they never throw.
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
  // Called for each TLS context libcurl sets up, before its handshake.
  static CURLcode on_ssl_context(CURL* easy, void* context, void* self);
  std::size_t take_body(std::string_view chunk);
  // Counts a line of the trailer of a chunked body; returns false once the
  // trailer outgrows kTrailerLimit or the body's deadline has passed.
  bool take_trailer_line(std::size_t size);

  // Runs the transfer until `reached` holds or the transfer ends; fails with
  // `timeout_text` once `deadline` passes.
  template <typename Reached>
  Result<void> drive(Deadline deadline, Reached reached, std::string_view timeout_text);
  // Takes the ended transfer off the multi handle; its connection, if still
  // usable, stays cached there for the next request.
  void collect_finished();
  // Stops an unfinished transfer; its connection is closed.
  void abandon();
  // The error of an ended transfer: ours when a callback stopped it,
  // otherwise libcurl's message, reworded where it would mislead.
  Error transfer_error() const;
  // Reads the timing of the ended transfer.
  void read_timings();
  // Reads the connection while it is in use (TLS details vanish with it).
  void read_connection();
  // Hands libcurl the addresses of a direct request's host, so that it
  // connects to them in their order and looks the name up no more; takes
  // back those handed over for an earlier request when this one has none.
  CURLcode pin_addresses(const TransportRequest& request);

  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  curl_slist* fields_ = nullptr;        // header fields for the server
  curl_slist* proxy_fields_ = nullptr;  // header fields for a proxy
  // The entries of libcurl's name cache, "host:port:address,...", that the
  // last pin_addresses set (libcurl reads them at the next transfer's
  // start), and the one in the cache now ("" for none).
  curl_slist* resolve_entries_ = nullptr;
  std::string pinned_;
  char error_text_[CURL_ERROR_SIZE] = {};

  bool attached_ = false;  // the easy handle is on the multi handle
  bool finished_ = false;  // the current transfer has ended
  bool paused_ = false;    // body bytes arrived before a sink was named
  CURLcode outcome_ = CURLE_OK;

  ResponseHeadParser head_;
  bool head_taken_ = false;        // send has returned the final head
  std::size_t trailer_bytes_ = 0;  // of the chunked body's trailer so far
  // While read_body runs: where the body goes (nullptr drops it) and when
  // to give up.
  bool reading_ = false;
  BodySink* sink_ = nullptr;
  Deadline body_deadline_{};
  // Why a callback stopped the transfer.
  std::optional<Error> stopped_;
  // What the verification of the current request's server chain saw.
  ChainCapture chain_;

  ExchangeInfo exchange_;
  bool proxied_ = false;  // the current request goes through a proxy
  // How the current response's HTTP/2 stream ends, which libcurl does not
  // tell (a stream reset or a GOAWAY before END_STREAM is a success to it).
  std::optional<Http2Watch> http2_;
};

CurlTransport::~CurlTransport() {
  if (attached_) curl_multi_remove_handle(multi_, easy_);
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  if (multi_ != nullptr) curl_multi_cleanup(multi_);
  curl_slist_free_all(fields_);
  curl_slist_free_all(proxy_fields_);
  curl_slist_free_all(resolve_entries_);
}

Result<void> CurlTransport::init(const std::string& user_agent, const TlsTrust& trust,
                                 bool offer_http2) {
  if (auto ready = global_init(); !ready) return ready;
  multi_ = curl_multi_init();
  easy_ = curl_easy_init();
  if (multi_ == nullptr || easy_ == nullptr) return Error("libcurl could not create its handles");
  http2_.emplace(easy_);

  // Accept is the one field sent beside User-Agent. An entry without a value
  // keeps libcurl from adding that field of its own accord: "Expect" to the
  // server, "Proxy-Connection" to a proxy (the proxy list is sent on top of
  // the server list when a plain http request goes through a proxy).
  for (const char* field : {"Accept: */*", "Expect:"}) {
    if (!append_field(fields_, field)) return Error("libcurl could not build the header list");
  }
  if (!append_field(proxy_fields_, "Proxy-Connection:")) {
    return Error("libcurl could not build the header list");
  }

  CURLcode code = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (code == CURLE_OK) code = curl_easy_setopt(easy_, option, value);
  };
  set(CURLOPT_ERRORBUFFER, error_text_);
  set(CURLOPT_NOSIGNAL, 1L);
  // HTTP/2 is offered through ALPN on TLS connections only; plain http
  // stays HTTP/1.1 either way.
  set(CURLOPT_HTTP_VERSION,
      static_cast<long>(offer_http2 ? CURL_HTTP_VERSION_2TLS : CURL_HTTP_VERSION_1_1));
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_USERAGENT, user_agent.c_str());
  set(CURLOPT_HTTPHEADER, fields_);
  set(CURLOPT_PROXYHEADER, proxy_fields_);
  set(CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE));
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  // Only watches the verification, to name the certificate of a failure.
  set(CURLOPT_SSL_CTX_FUNCTION, &CurlTransport::on_ssl_context);
  set(CURLOPT_SSL_CTX_DATA, this);
  if (!trust.ca_file.empty() || !trust.ca_dir.empty()) {
    // As OpenSSL treats SSL_CERT_FILE and SSL_CERT_DIR: they replace the
    // system's authorities.
    set(CURLOPT_CAINFO, trust.ca_file.empty() ? nullptr : trust.ca_file.c_str());
    set(CURLOPT_CAPATH, trust.ca_dir.empty() ? nullptr : trust.ca_dir.c_str());
  } else if (const char* capath = curl_version_info(CURLVERSION_NOW)->capath;
             capath != nullptr && platform::is_directory(capath)) {
    // The system's hashed certificate directory serves alone: OpenSSL looks
    // an issuer up there only when a chain needs it, while the bundle file
    // that libcurl would also load (the same authorities) is parsed whole on
    // every start, which costs more CPU than the rest of a TLS run.
    set(CURLOPT_CAINFO, nullptr);
    set(CURLOPT_CAPATH, capath);
  }
  // The proxy is chosen per request by the client; an empty exception list
  // keeps libcurl from consulting NO_PROXY itself.
  set(CURLOPT_NOPROXY, "");
  set(CURLOPT_PROXY, "");
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // The URL comes already normalised by our own parser.
  set(CURLOPT_PATH_AS_IS, 1L);
  set(CURLOPT_BUFFERSIZE, kReceiveBuffer);
  set(CURLOPT_HEADERFUNCTION, &CurlTransport::on_header);
  set(CURLOPT_HEADERDATA, this);
  set(CURLOPT_WRITEFUNCTION, &CurlTransport::on_body);
  set(CURLOPT_WRITEDATA, this);
  if (code != CURLE_OK) return Error(curl_easy_strerror(code));
  return {};
}

std::size_t CurlTransport::on_header(char* data, std::size_t size, std::size_t count, void* self) {
  auto* t = static_cast<CurlTransport*>(self);
  const std::size_t n = size * count;
  // After the final head, libcurl hands over the trailer of a chunked body.
  if (t->head_taken_ || t->head_.complete()) return t->take_trailer_line(n) ? n : 0;
  try {
    const bool was_complete = t->head_.complete();
    // libcurl has read the status line already, and its code decides how
    // it reads the rest (a lower-case "http/1.1 301" is a 200 to it): the
    // head gets libcurl's code.
    long status = 0;
    curl_easy_getinfo(t->easy_, CURLINFO_RESPONSE_CODE, &status);
    t->head_.take_line(std::string_view(data, n),
                       status >= 100 && status <= 999 ? static_cast<std::uint16_t>(status) : 0);
    if (!was_complete && t->head_.complete()) t->read_connection();
    return n;
  } catch (const std::exception& e) {
    t->stopped_.emplace(std::string("reading the response head failed: ") + e.what());
  } catch (...) {
    t->stopped_.emplace("reading the response head failed");
  }
  return 0;  // anything but n stops the transfer
}

bool CurlTransport::take_trailer_line(std::size_t size) {
  trailer_bytes_ += size;
  if (trailer_bytes_ > kTrailerLimit) {
    stopped_.emplace(
        fmt::format("the trailer of the chunked body is longer than {} bytes", kTrailerLimit));
    return false;
  }
  // Checked here too: lines that keep arriving keep libcurl from returning.
  if (reading_ && std::chrono::steady_clock::now() >= body_deadline_) {
    stopped_.emplace("timed out while reading the body");
    return false;
  }
  return true;
}

CURLcode CurlTransport::on_ssl_context(CURL*, void* context, void* self) {
  // Without room for the capture the run goes on; a failure then has no
  // facts of its own.
  (void)static_cast<CurlTransport*>(self)->chain_.watch(static_cast<SSL_CTX*>(context));
  return CURLE_OK;
}

std::size_t CurlTransport::on_body(char* data, std::size_t size, std::size_t count, void* self) {
  return static_cast<CurlTransport*>(self)->take_body(std::string_view(data, size * count));
}

std::size_t CurlTransport::take_body(std::string_view chunk) {
  if (!reading_) {
    // No sink yet: the transfer waits, and libcurl keeps this chunk.
    paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (std::chrono::steady_clock::now() >= body_deadline_) {
    stopped_.emplace("timed out while reading the body");
    return CURL_WRITEFUNC_ERROR;
  }
  if (sink_ == nullptr) return chunk.size();
  try {
    if (auto taken = sink_->take(chunk); !taken) {
      stopped_.emplace(std::move(taken).error());
      return CURL_WRITEFUNC_ERROR;
    }
    return chunk.size();
  } catch (const std::exception& e) {
    stopped_.emplace(std::string("handling the body failed: ") + e.what());
  } catch (...) {
    stopped_.emplace("handling the body failed");
  }
  return CURL_WRITEFUNC_ERROR;
}

template <typename Reached>
Result<void> CurlTransport::drive(Deadline deadline, Reached reached,
                                  std::string_view timeout_text) {
  for (;;) {
    int running = 0;
    CURLMcode code = curl_multi_perform(multi_, &running);
    if (code != CURLM_OK) {
      abandon();
      return Error(curl_multi_strerror(code));
    }
    collect_finished();
    if (reached() || finished_) return {};

    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      abandon();
      return Error(std::string(timeout_text));
    }
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    int wait_ms = static_cast<int>(std::min<decltype(left)>(left, 1000));
    code = curl_multi_poll(multi_, nullptr, 0, wait_ms, nullptr);
    if (code != CURLM_OK) {
      abandon();
      return Error(curl_multi_strerror(code));
    }
  }
}

void CurlTransport::collect_finished() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) {
      finished_ = true;
      outcome_ = message->data.result;
    }
  }
  if (finished_ && attached_) {
    read_timings();
    curl_multi_remove_handle(multi_, easy_);
    attached_ = false;
  }
}

void CurlTransport::abandon() {
  if (attached_) {
    curl_multi_remove_handle(multi_, easy_);
    attached_ = false;
  }
  finished_ = true;
  if (outcome_ == CURLE_OK) outcome_ = CURLE_ABORTED_BY_CALLBACK;
}

Error CurlTransport::transfer_error() const {
  if (stopped_) return *stopped_;
  const Http2StreamFacts http2 = http2_->facts();
  // libcurl calls this a failure of its own callback to nghttp2.
  if (std::optional<Error> over = section_over_limit(http2)) return *over;
  // A stream reset in the same read as its head: libcurl drops the head and
  // calls the answer empty.
  if (outcome_ == CURLE_GOT_NOTHING) {
    if (std::optional<Error> cut = body_cut_short(http2)) return *cut;
  }
  const std::string_view text =
      error_text_[0] != '\0' ? std::string_view(error_text_) : curl_easy_strerror(outcome_);
  // libcurl reports a line longer than it reads as a lack of memory, which
  // would send the user to look at the machine.
  if (outcome_ == CURLE_OUT_OF_MEMORY && !head_taken_) {
    return Error(
        fmt::format("a response head line reached the limit of {} bytes", CURL_MAX_HTTP_HEADER));
  }
  if (head_taken_ && text.starts_with("Out of memory in chunked-encoding")) {
    return Error(fmt::format("a trailer line of the chunked body reached the limit of {} bytes",
                             kTrailerLineLimit));
  }
  Error error{std::string(text)};
  if (outcome_ == CURLE_PEER_FAILED_VERIFICATION) {
    if (std::optional<CertificateRejection> rejection = chain_.rejection()) {
      error = std::move(error).with_detail(
          std::make_shared<const CertificateRejection>(std::move(*rejection)));
    }
  }
  return error;
}

void CurlTransport::read_timings() {
  curl_off_t lookup = 0, connect = 0, tls = 0, pretransfer = 0, first_byte = 0, total = 0;
  long new_connections = 0;
  curl_easy_getinfo(easy_, CURLINFO_NUM_CONNECTS, &new_connections);
  curl_easy_getinfo(easy_, CURLINFO_NAMELOOKUP_TIME_T, &lookup);
  curl_easy_getinfo(easy_, CURLINFO_CONNECT_TIME_T, &connect);
  curl_easy_getinfo(easy_, CURLINFO_APPCONNECT_TIME_T, &tls);
  curl_easy_getinfo(easy_, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
  curl_easy_getinfo(easy_, CURLINFO_STARTTRANSFER_TIME_T, &first_byte);
  curl_easy_getinfo(easy_, CURLINFO_TOTAL_TIME_T, &total);
  exchange_.connection.reused = new_connections == 0;
  if (exchange_.connection.reused) {
    // A reused connection: no lookup, connect or handshake of its own; what
    // libcurl counts before the request is the time to pick the connection.
    lookup = connect = tls = 0;
  }
  PhaseTimings& t = exchange_.timings;
  t.name_lookup = span(0, lookup);
  t.connect = span(lookup, connect);
  // Plain http has no handshake; a reused TLS connection has a zero one.
  if (exchange_.connection.tls) t.tls_handshake = span(connect, tls);
  t.first_byte = span(pretransfer, first_byte);
  t.transfer = span(first_byte, total);
  t.total = span(0, total);
}

void CurlTransport::read_connection() {
  ConnectionInfo& c = exchange_.connection;
  char* address = nullptr;
  long port = 0;
  long version = 0;
  if (curl_easy_getinfo(easy_, CURLINFO_PRIMARY_IP, &address) == CURLE_OK && address != nullptr) {
    c.remote_address = address;
  }
  if (curl_easy_getinfo(easy_, CURLINFO_PRIMARY_PORT, &port) == CURLE_OK) {
    c.remote_port = static_cast<std::uint16_t>(port);
  }
  if (curl_easy_getinfo(easy_, CURLINFO_HTTP_VERSION, &version) == CURLE_OK) {
    c.http_version = http_version_text(version);
  }
  curl_tlssessioninfo* session = nullptr;
  if (curl_easy_getinfo(easy_, CURLINFO_TLS_SSL_PTR, &session) == CURLE_OK && session != nullptr &&
      session->backend == CURLSSLBACKEND_OPENSSL && session->internals != nullptr) {
    const SSL* ssl = static_cast<const SSL*>(session->internals);
    c.tls = TlsSession{SSL_get_version(ssl), SSL_CIPHER_get_name(SSL_get_current_cipher(ssl))};
    // The session's own copy of the certificate: nothing is fetched again.
    if (const X509* leaf = SSL_get0_peer_certificate(ssl)) {
      c.tls->certificate = read_certificate(*leaf, SSL_get_peer_cert_chain(ssl));
    }
  }
}

CURLcode CurlTransport::pin_addresses(const TransportRequest& request) {
  // The entry of this request: its host and port, then its addresses (IPv6
  // in brackets).
  std::string entry;
  if (!request.proxy && !request.addresses.empty() &&
      request.url.host_kind() == url::HostKind::Domain) {
    entry = fmt::format("{}:{}:", *request.url.host(), *request.url.port_or_default());
    for (std::size_t i = 0; i < request.addresses.size(); ++i) {
      const IpAddress& address = request.addresses[i];
      if (i > 0) entry += ',';
      entry += address.is_v6() ? fmt::format("[{}]", format_ip(address)) : format_ip(address);
    }
  }
  if (entry == pinned_) return CURLE_OK;
  curl_slist* entries = nullptr;
  bool built = true;
  if (!pinned_.empty()) {
    // "-host:port" takes the earlier entry out of the cache.
    const std::string removal =
        fmt::format("-{}", pinned_.substr(0, pinned_.find(':', pinned_.find(':') + 1)));
    built = append_field(entries, removal.c_str());
  }
  if (built && !entry.empty()) built = append_field(entries, entry.c_str());
  if (!built) {
    curl_slist_free_all(entries);
    return CURLE_OUT_OF_MEMORY;
  }
  const CURLcode code = curl_easy_setopt(easy_, CURLOPT_RESOLVE, entries);
  curl_slist_free_all(resolve_entries_);
  resolve_entries_ = entries;
  if (code == CURLE_OK) pinned_ = std::move(entry);
  return code;
}

Result<ResponseHead> CurlTransport::send(const TransportRequest& request, Deadline deadline) {
  abandon();  // a response left unread cannot share the connection
  error_text_[0] = '\0';
  finished_ = false;
  paused_ = false;
  outcome_ = CURLE_OK;
  head_ = ResponseHeadParser();
  head_taken_ = false;
  trailer_bytes_ = 0;
  reading_ = false;
  sink_ = nullptr;
  stopped_.reset();
  chain_.clear();
  exchange_ = ExchangeInfo();
  http2_->restart();

  CURLcode code = curl_easy_setopt(easy_, CURLOPT_URL, request.url.href().c_str());
  if (code == CURLE_OK) {
    code = request.method == Method::Head ? curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L)
                                          : curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
  }
  // libcurl reads the proxy's URL itself (its kind, default port and
  // credentials); the URL always names its scheme, so that any mention of it
  // in libcurl's messages is recognisable as a URL, whose password the cause
  // lines mask. "" is a direct connection.
  const std::string proxy = request.proxy ? request.proxy->url : std::string();
  if (code == CURLE_OK) code = curl_easy_setopt(easy_, CURLOPT_PROXY, proxy.c_str());
  if (code == CURLE_OK) code = pin_addresses(request);
  if (code != CURLE_OK) return Error(curl_easy_strerror(code));
  if (CURLMcode added = curl_multi_add_handle(multi_, easy_); added != CURLM_OK) {
    return Error(curl_multi_strerror(added));
  }
  attached_ = true;
  proxied_ = !proxy.empty();

  // A HEAD exchange has no body: wait for its end, so that its connection is
  // back in the cache before the next request.
  const bool whole = request.method == Method::Head;
  auto reached = [&] { return head_.complete() && (!whole || finished_); };
  if (auto driven = drive(deadline, reached, "timed out before the response head arrived");
      !driven) {
    return std::move(driven).error();
  }
  if (!head_.complete()) {
    if (outcome_ != CURLE_OK) return transfer_error();
    // libcurl passes on only the status lines it can read; this one it read
    // otherwise than the head parser.
    if (!head_.invalid_status_line().empty()) {
      std::string shown;
      text::append_escaped(shown, head_.invalid_status_line(), text::Quoting::DoubleQuote);
      return Error(fmt::format("the response's status line is not valid: \"{}\"", shown));
    }
    return Error("the connection closed before a response head arrived");
  }
  head_taken_ = true;
  return head_.take_head();
}

Result<void> CurlTransport::read_body(BodySink* sink, Deadline deadline) {
  reading_ = true;
  sink_ = sink;
  body_deadline_ = deadline;
  if (paused_ && attached_) {
    paused_ = false;
    // Hands over the chunk kept while paused, from inside this call.
    if (CURLcode resumed = curl_easy_pause(easy_, CURLPAUSE_CONT); resumed != CURLE_OK) {
      abandon();
      return stopped_ ? *stopped_ : Error(curl_easy_strerror(resumed));
    }
  }
  auto driven = drive(
      deadline, [] { return false; }, "timed out while reading the body");
  reading_ = false;
  sink_ = nullptr;
  if (!driven) return stopped_ ? *stopped_ : std::move(driven).error();
  if (outcome_ != CURLE_OK) return transfer_error();
  // Over HTTP/2 only END_STREAM ends a body; libcurl ends the transfer
  // without error on a stream reset or a GOAWAY before it.
  if (exchange_.connection.http_version == "2") {
    if (std::optional<Error> cut = body_cut_short(http2_->facts())) return *cut;
  }
  return {};
}

}  // namespace

Result<std::unique_ptr<Transport>> make_transport(const std::string& user_agent,
                                                  const TlsTrust& trust, bool offer_http2) {
  auto transport = std::make_unique<CurlTransport>();
  if (auto ready = transport->init(user_agent, trust, offer_http2); !ready) {
    return std::move(ready).error();
  }
  return std::unique_ptr<Transport>(std::move(transport));
}

}  // namespace tarlix::http
