// The WinHTTP transport: the HTTP stack of Windows, with its TLS and its
// certificate store. This is the only file that sees WinHTTP; what to send
// is worked out in winhttp_plan.cpp, what WinHTTP's answers mean in
// winhttp_response.cpp, and the rules around the exchange (redirects, proxy
// choice, time limits) live above the transport.
//
// WinHTTP runs in its asynchronous mode: each call returns at once and its
// outcome arrives in a status callback on one of WinHTTP's threads, which
// records it and signals an event. The caller's thread waits on that event
// until the deadline, so a server that stays silent or sends its body drop
// by drop cannot hold a request past its time limit: at the deadline the
// request handle is closed, which cancels whatever was pending. (WinHTTP's
// own time-outs cannot do this: they apply per operation.)
//
// Reads of the body are issued from a thread of the system's pool, never
// from the waiting thread: WinHTTP may complete a read on the thread that
// asks for it and wait there for the network (Wine does, until the read is
// full or the body ends, and at the end of each chunk to read the size of
// the next), which would keep the waiting thread from its deadline. Asking
// first how much WinHTTP holds (WinHttpQueryDataAvailable) and reading no
// more would not do: Wine waits at a chunk's end all the same, and reads of
// what it holds, a few kilobytes, halve the rate of a large body.
//
// Connections are kept for the next request by WinHTTP, per session; there
// is one session per proxy in use, as a session's named proxy is the one
// proxy setting that WinHTTP honours everywhere. A response whose body was
// not read to its end is abandoned by closing its request handle, which
// closes its connection.
//
// What WinHTTP does not let us choose: it always sends
// "Connection: Keep-Alive"; and it hands over no proxy credentials unless
// the proxy asks for them (407), which is answered for https; for http the
// field is added by hand (see WinHttpRequestPlan::fields).
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <winhttp.h>
#include <schannel.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "common/ip_address.hpp"
#include "http/certificate_cryptoapi.hpp"
#include "http/certificate_failure.hpp"
#include "http/client_log.hpp"
#include "http/transport.hpp"
#include "http/winhttp_plan.hpp"
#include "http/winhttp_response.hpp"
#include "platform/socket_address.hpp"
#include "platform/wide_text.hpp"

namespace tarlix::http {

namespace {

// Bytes that one read asks for: the largest chunk a sink is handed.
constexpr DWORD kReceiveBuffer = 256 * 1024;

// WINHTTP_OPTION_SECURITY_INFO and its structure (winhttp.h of newer
// Windows SDKs; Windows 10 build 20348 and later). Older systems, and Wine,
// refuse the option: the TLS version and cipher then stay unknown.
constexpr DWORD kOptionSecurityInfo = 151;
struct SecurityInfo {
  SecPkgContext_ConnectionInfo connection;
  SecPkgContext_CipherInfo cipher;
};

// --- State shared with the status callbacks -----------------------------------

// What a request handle shares with its status callbacks and with the pool
// thread that reads for it. The transport makes one per request and hands it
// over when it gives the handle up; it is freed on the handle's
// HANDLE_CLOSING notification, which WinHTTP documents as the last callback
// made for a handle, sent before it deletes the handle's object (see
// WinHttpCloseHandle). So no callback can outlive it, and the read buffer
// stays valid while a cancelled read may still be writing into it.
struct RequestState {
  enum class Completion : std::uint8_t { None, Sent, HeadersAvailable, Read, Failed };

  explicit RequestState(HINTERNET request)
      : handle(request),
        event(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
        buffer(kReceiveBuffer) {}
  ~RequestState() {
    if (event != nullptr) CloseHandle(event);
  }
  RequestState(const RequestState&) = delete;
  RequestState& operator=(const RequestState&) = delete;

  const HINTERNET handle;  // the request handle
  std::mutex mutex;
  HANDLE event;  // auto-reset; signalled when `completion` is set
  // The outcome of the pending call, taken by the waiting thread.
  Completion completion = Completion::None;
  DWORD count = 0;  // bytes read
  DWORD error = 0;
  DWORD certificate_problems = 0;  // the flags of SECURE_FAILURE
  // The certificate that SECURE_FAILURE was about, where the system handed
  // it over then (after the failure the connection, and it, may be gone).
  std::optional<CertificateInfo> refused_certificate;
  ExchangeInstants instants;
  std::wstring connected_address;  // as CONNECTED_TO_SERVER names it
  std::vector<char> buffer;        // where WinHttpReadData writes
  // Reads handed to the pool and not yet returned from WinHttpReadData. The
  // handle is closed only when none is: WinHTTP allows no call on a handle
  // once it is closed. A handle given up meanwhile (`abandoned`) is closed
  // by the last read to return.
  int reads_in_flight = 0;
  bool abandoned = false;
};

void complete(RequestState& state, RequestState::Completion completion) {
  state.completion = completion;
  SetEvent(state.event);
}

// The events of an exchange that its phases are measured by.
std::optional<ExchangeEvent> exchange_event(DWORD status) {
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_RESOLVING_NAME:
      return ExchangeEvent::Resolving;
    case WINHTTP_CALLBACK_STATUS_NAME_RESOLVED:
      return ExchangeEvent::Resolved;
    case WINHTTP_CALLBACK_STATUS_CONNECTING_TO_SERVER:
      return ExchangeEvent::Connecting;
    case WINHTTP_CALLBACK_STATUS_CONNECTED_TO_SERVER:
      return ExchangeEvent::Connected;
    case WINHTTP_CALLBACK_STATUS_REQUEST_SENT:
      return ExchangeEvent::Sent;
    case WINHTTP_CALLBACK_STATUS_RESPONSE_RECEIVED:
      return ExchangeEvent::ResponseReceived;
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      return ExchangeEvent::HeadersAvailable;
    default:
      return std::nullopt;
  }
}

// The server certificate of `request`, where the system hands it over.
std::optional<CertificateInfo> server_certificate_of(HINTERNET request) {
  PCCERT_CONTEXT context = nullptr;
  DWORD size = sizeof context;
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &context, &size) ||
      context == nullptr) {
    return std::nullopt;
  }
  CertificateInfo info = read_certificate(context, context->hCertStore);
  CertFreeCertificateContext(context);
  return info;
}

void CALLBACK on_status(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info,
                        DWORD length) {
  auto* state = reinterpret_cast<RequestState*>(context);
  if (state == nullptr) return;  // a session or connection handle
  if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
    // The handle's last notification: WinHTTP makes no callback after it.
    delete state;
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(state->mutex);
  if (auto event = exchange_event(status)) note_event(state->instants, *event, now);
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_CONNECTED_TO_SERVER:
      if (info != nullptr) state->connected_address = static_cast<const wchar_t*>(info);
      break;
    case WINHTTP_CALLBACK_STATUS_SECURE_FAILURE:
      if (info != nullptr && length >= sizeof(DWORD)) {
        state->certificate_problems = *static_cast<const DWORD*>(info);
      }
      state->refused_certificate = server_certificate_of(handle);
      break;
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
      complete(*state, RequestState::Completion::Sent);
      break;
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      complete(*state, RequestState::Completion::HeadersAvailable);
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      state->count = length;
      complete(*state, RequestState::Completion::Read);
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      state->error = static_cast<const WINHTTP_ASYNC_RESULT*>(info)->dwError;
      complete(*state, RequestState::Completion::Failed);
      break;
    default:
      break;
  }
}

// Runs on a thread of the system's pool: one WinHttpReadData into the
// state's buffer. Its outcome arrives as a callback, or is recorded here
// when the call itself fails.
void CALLBACK read_on_pool_thread(PTP_CALLBACK_INSTANCE, void* context) {
  auto* state = static_cast<RequestState*>(context);
  const HINTERNET request = state->handle;
  bool call = false;
  {
    std::lock_guard lock(state->mutex);
    call = !state->abandoned;
  }
  DWORD failure = 0;
  if (call && !WinHttpReadData(request, state->buffer.data(), kReceiveBuffer, nullptr)) {
    failure = GetLastError();
  }
  bool close = false;
  {
    std::lock_guard lock(state->mutex);
    if (failure != 0) {
      state->error = failure;
      complete(*state, RequestState::Completion::Failed);
    }
    close = --state->reads_in_flight == 0 && state->abandoned;
  }
  // The state may be freed from here on.
  if (close) WinHttpCloseHandle(request);
}

// --- Texts ----------------------------------------------------------------------

// The codes and flags that winhttp_response.hpp names are the system's.
static_assert(winhttp_error::kTimeout == ERROR_WINHTTP_TIMEOUT);
static_assert(winhttp_error::kNameNotResolved == ERROR_WINHTTP_NAME_NOT_RESOLVED);
static_assert(winhttp_error::kCannotConnect == ERROR_WINHTTP_CANNOT_CONNECT);
static_assert(winhttp_error::kConnectionError == ERROR_WINHTTP_CONNECTION_ERROR);
static_assert(winhttp_error::kSecureCertDateInvalid == ERROR_WINHTTP_SECURE_CERT_DATE_INVALID);
static_assert(winhttp_error::kSecureCertCnInvalid == ERROR_WINHTTP_SECURE_CERT_CN_INVALID);
static_assert(winhttp_error::kClientAuthCertNeeded == ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED);
static_assert(winhttp_error::kSecureInvalidCa == ERROR_WINHTTP_SECURE_INVALID_CA);
static_assert(winhttp_error::kInvalidServerResponse == ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
static_assert(winhttp_error::kSecureChannelError == ERROR_WINHTTP_SECURE_CHANNEL_ERROR);
static_assert(winhttp_error::kSecureInvalidCert == ERROR_WINHTTP_SECURE_INVALID_CERT);
static_assert(winhttp_error::kSecureCertRevoked == ERROR_WINHTTP_SECURE_CERT_REVOKED);
static_assert(winhttp_error::kSecureFailure == ERROR_WINHTTP_SECURE_FAILURE);
static_assert(winhttp_certificate_flag::kRevocationFailed ==
              WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED);
static_assert(winhttp_certificate_flag::kInvalidCertificate ==
              WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT);
static_assert(winhttp_certificate_flag::kRevoked == WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED);
static_assert(winhttp_certificate_flag::kInvalidCa == WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA);
static_assert(winhttp_certificate_flag::kNameInvalid ==
              WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID);
static_assert(winhttp_certificate_flag::kDateInvalid ==
              WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID);
static_assert(winhttp_certificate_flag::kWrongUsage ==
              WINHTTP_CALLBACK_STATUS_FLAG_CERT_WRONG_USAGE);
static_assert(winhttp_certificate_flag::kSecurityChannelError ==
              WINHTTP_CALLBACK_STATUS_FLAG_SECURITY_CHANNEL_ERROR);

// The text of a failed WinHTTP call that the caller made.
Error call_failed(const char* call) {
  return Error(std::string(call) + " failed (error " + std::to_string(GetLastError()) + ")");
}

// The version name of a TLS protocol as SChannel reports it.
std::string tls_version_name(DWORD protocol) {
  if (protocol & SP_PROT_TLS1_3_CLIENT) return "TLSv1.3";
  if (protocol & SP_PROT_TLS1_2_CLIENT) return "TLSv1.2";
  if (protocol & SP_PROT_TLS1_1_CLIENT) return "TLSv1.1";
  if (protocol & SP_PROT_TLS1_0_CLIENT) return "TLSv1";
  return "";
}

// WinHttpQueryHeadersEx and the structures it fills (winhttp.h of Windows
// 10 2004 and later). mingw-w64 declares none of them and its import
// library lacks the function, as do older systems and Wine: it is looked up
// at run time.
union ExtendedHeaderText {
  const wchar_t* wide;
  const char* bytes;  // with WINHTTP_QUERY_FLAG_WIRE_ENCODING
};
struct ExtendedHeader {
  ExtendedHeaderText name;
  ExtendedHeaderText value;
};
using QueryHeadersEx = DWORD(WINAPI*)(HINTERNET request, DWORD info_level, ULONGLONG flags,
                                      UINT code_page, DWORD* index, ExtendedHeaderText* name,
                                      void* buffer, DWORD* buffer_length, ExtendedHeader** headers,
                                      DWORD* header_count);
constexpr DWORD kQueryFlagWireEncoding = 0x01000000;

QueryHeadersEx query_headers_ex() {
  static const QueryHeadersEx function = []() -> QueryHeadersEx {
    const HMODULE winhttp = GetModuleHandleW(L"winhttp.dll");
    if (winhttp == nullptr) return nullptr;
    // A function pointer is cast to another through void(*)(), which says
    // that the type is known to differ.
    return reinterpret_cast<QueryHeadersEx>(
        reinterpret_cast<void (*)()>(GetProcAddress(winhttp, "WinHttpQueryHeadersEx")));
  }();
  return function;
}

// The value of the response's first Location field as its bytes arrived,
// where the system can tell them; nullopt otherwise.
std::optional<std::string> wire_location(HINTERNET request) {
  const QueryHeadersEx query = query_headers_ex();
  if (query == nullptr) return std::nullopt;
  const DWORD level = WINHTTP_QUERY_LOCATION | kQueryFlagWireEncoding;
  DWORD index = 0;
  DWORD size = 0;
  ExtendedHeader* headers = nullptr;
  DWORD count = 0;
  if (query(request, level, 0, 0, &index, nullptr, nullptr, &size, &headers, &count) !=
      ERROR_INSUFFICIENT_BUFFER) {
    return std::nullopt;  // no Location field, or no answer
  }
  // The buffer holds the headers' array and their texts: aligned for pointers.
  std::vector<void*> buffer(size / sizeof(void*) + 1);
  size = static_cast<DWORD>(buffer.size() * sizeof(void*));
  index = 0;
  if (query(request, level, 0, 0, &index, nullptr, buffer.data(), &size, &headers, &count) !=
          ERROR_SUCCESS ||
      count == 0 || headers == nullptr || headers[0].value.bytes == nullptr) {
    return std::nullopt;
  }
  return std::string(headers[0].value.bytes);
}

// --- The transport --------------------------------------------------------------

class WinHttpTransport final : public Transport {
 public:
  WinHttpTransport(const std::string& user_agent, bool offer_http2)
      : user_agent_(platform::to_wide(user_agent)), offer_http2_(offer_http2) {}
  WinHttpTransport(const WinHttpTransport&) = delete;
  WinHttpTransport& operator=(const WinHttpTransport&) = delete;
  ~WinHttpTransport() override;

  Result<ResponseHead> send(const TransportRequest& request, Deadline deadline) override;
  Result<void> read_body(BodySink* sink, Deadline deadline) override;
  ExchangeInfo last_exchange() const override { return exchange_; }
  bool proxy_unreachable() const override { return proxy_unreachable_; }

 private:
  using Completion = RequestState::Completion;

  // The outcome of a call, copied from the state under its lock.
  struct Outcome {
    Completion completion = Completion::None;
    DWORD count = 0;
    DWORD error = 0;
    DWORD certificate_problems = 0;
  };

  // The session for `proxy` (nullopt: direct), made on first use.
  Result<HINTERNET> session_for(const std::optional<ProxyServer>& proxy);
  // The connection handle for the planned server in `session`, made on first use.
  Result<HINTERNET> connection_for(HINTERNET session);
  // Opens the request handle and its state.
  Result<void> open_request(HINTERNET connection);
  // Sends the request and waits for its head; answers a proxy's challenge
  // once when the plan says so.
  Result<void> exchange_head(Deadline deadline);
  // Waits for the pending call's outcome until `deadline`; abandons the
  // request and fails with `timeout_text` once it passes, or when the wait
  // itself fails.
  Result<Outcome> wait(Deadline deadline, std::string_view timeout_text);
  // Hands a read of the next part of the body to a thread of the system's
  // pool; its outcome is waited for as any other.
  Result<void> start_read();
  // Reads the body to its end, handing it to `sink` (nullptr drops it).
  Result<void> read_to_end(BodySink* sink, Deadline deadline, std::string_view timeout_text);
  // Notes the connection the head came on, while it is in use.
  void read_connection();
  // Ends a complete exchange: its timings, and the request handle closed,
  // which leaves the connection to WinHTTP for the next request.
  void finish_exchange();
  // Gives the request handle up, abandoning whatever it has not read: closes
  // it, or leaves that to a read still in progress.
  void close_request();
  // `error` after the request is given up.
  Error fail(Error error);
  // The error of the failed exchange, with the place it failed to reach;
  // for a certificate that failed verification, with what the system tells
  // of it (a CertificateRejection). Notes whether the proxy was the place
  // that failed.
  Error exchange_failed(DWORD code, DWORD certificate_problems);
  // Offers HTTP/2 on the request (https only); where the system cannot, the
  // request stays on HTTP/1.1 and a debug line says so.
  void offer_http2();
  // The server's certificate of the request, where the system hands it over.
  std::optional<CertificateInfo> server_certificate() const;
  std::uint16_t status_code() const;

  std::wstring user_agent_;
  bool offer_http2_ = false;
  std::map<std::string, HINTERNET> sessions_;  // by proxy name, "" for direct
  std::map<std::tuple<HINTERNET, std::string, std::uint16_t>, HINTERNET> connections_;
  // The address each server (or proxy) was last reached at, for a reused
  // connection when WinHTTP cannot tell it.
  std::map<std::string, std::string> addresses_;

  HINTERNET request_ = nullptr;
  RequestState* state_ = nullptr;  // belongs to the callbacks once request_ is given up
  WinHttpRequestPlan plan_;
  // The body length that the head announced, and the bytes read of it:
  // WinHTTP ends a body that the connection cut short like a complete one.
  std::optional<std::uint64_t> announced_length_;
  std::uint64_t received_ = 0;
  ExchangeInfo exchange_;
  bool proxy_unreachable_ = false;  // the last send failed at its proxy
};

WinHttpTransport::~WinHttpTransport() {
  close_request();
  for (auto& [key, connection] : connections_) WinHttpCloseHandle(connection);
  for (auto& [name, session] : sessions_) WinHttpCloseHandle(session);
}

Result<HINTERNET> WinHttpTransport::session_for(const std::optional<ProxyServer>& proxy) {
  const std::string name = proxy ? proxy->authority() : std::string();
  if (auto found = sessions_.find(name); found != sessions_.end()) return found->second;
  const std::wstring wide_name = platform::to_wide(name);
  HINTERNET session =
      proxy ? WinHttpOpen(user_agent_.c_str(), WINHTTP_ACCESS_TYPE_NAMED_PROXY, wide_name.c_str(),
                          WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC)
            : WinHttpOpen(user_agent_.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  if (session == nullptr) return call_failed("WinHttpOpen");
  // Time limits are the caller's deadlines alone (0: none of WinHTTP's own).
  if (WinHttpSetStatusCallback(session, on_status, WINHTTP_CALLBACK_FLAG_ALL_NOTIFICATIONS, 0) ==
          WINHTTP_INVALID_STATUS_CALLBACK ||
      !WinHttpSetTimeouts(session, 0, 0, 0, 0)) {
    Error error = call_failed("setting up the WinHTTP session");
    WinHttpCloseHandle(session);
    return error;
  }
  sessions_.emplace(name, session);
  return session;
}

Result<HINTERNET> WinHttpTransport::connection_for(HINTERNET session) {
  const auto key = std::make_tuple(session, plan_.server, plan_.port);
  if (auto found = connections_.find(key); found != connections_.end()) return found->second;
  HINTERNET connection =
      WinHttpConnect(session, platform::to_wide(plan_.server).c_str(), plan_.port, 0);
  if (connection == nullptr) return call_failed("WinHttpConnect");
  connections_.emplace(key, connection);
  return connection;
}

Result<void> WinHttpTransport::open_request(HINTERNET connection) {
  // Our URL parser has percent-encoded the target already.
  const DWORD flags = WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY |
                      (plan_.secure ? WINHTTP_FLAG_SECURE : 0);
  HINTERNET request = WinHttpOpenRequest(connection, platform::to_wide(plan_.verb).c_str(),
                                         platform::to_wide(plan_.target).c_str(), L"HTTP/1.1",
                                         WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
  if (request == nullptr) return call_failed("WinHttpOpenRequest");

  auto* state = new RequestState(request);
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(state);
  if (state->event == nullptr ||
      !WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context)) {
    Error error = call_failed("setting up the WinHTTP request");
    WinHttpCloseHandle(request);  // its callbacks never see `state`
    delete state;
    return error;
  }
  request_ = request;
  state_ = state;
  // Redirects are the client's; cookies would carry a HEAD's Set-Cookie over
  // to the GET.
  DWORD disabled = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
  if (!WinHttpSetOption(request_, WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled)) {
    return fail(call_failed("setting up the WinHTTP request"));
  }
  if (offer_http2_ && plan_.secure) offer_http2();
  return {};
}

void WinHttpTransport::offer_http2() {
  DWORD protocols = WINHTTP_PROTOCOL_FLAG_HTTP2;
  if (!WinHttpSetOption(request_, WINHTTP_OPTION_ENABLE_HTTP_PROTOCOL, &protocols,
                        sizeof protocols)) {
    log_http2_not_offered(fmt::format("the system cannot (WinHTTP error {})", GetLastError()));
  }
}

std::optional<CertificateInfo> WinHttpTransport::server_certificate() const {
  return server_certificate_of(request_);
}

Result<WinHttpTransport::Outcome> WinHttpTransport::wait(Deadline deadline,
                                                         std::string_view timeout_text) {
  for (;;) {
    {
      std::lock_guard lock(state_->mutex);
      if (state_->completion != Completion::None) {
        return Outcome{std::exchange(state_->completion, Completion::None), state_->count,
                       state_->error, state_->certificate_problems};
      }
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return fail(Error(std::string(timeout_text)));
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    if (WaitForSingleObject(state_->event, static_cast<DWORD>(std::min<decltype(left)>(
                                               left, 60'000))) == WAIT_FAILED) {
      return fail(call_failed("waiting for WinHTTP"));
    }
  }
}

Result<void> WinHttpTransport::start_read() {
  {
    std::lock_guard lock(state_->mutex);
    ++state_->reads_in_flight;
  }
  if (!TrySubmitThreadpoolCallback(read_on_pool_thread, state_, nullptr)) {
    Error error = call_failed("handing a read to the thread pool");
    {
      std::lock_guard lock(state_->mutex);
      --state_->reads_in_flight;
    }
    return fail(std::move(error));
  }
  return {};
}

Error WinHttpTransport::exchange_failed(DWORD code, DWORD certificate_problems) {
  // A proxy that cannot be reached or named is the place that failed.
  const bool at_proxy = plan_.proxy && (code == ERROR_WINHTTP_CANNOT_CONNECT ||
                                        code == ERROR_WINHTTP_NAME_NOT_RESOLVED);
  proxy_unreachable_ = at_proxy;
  const std::string where = at_proxy ? "the proxy " + plan_.proxy->authority()
                                     : plan_.server + " port " + std::to_string(plan_.port);
  Error error(winhttp_error_text(code, certificate_problems, where));
  const bool about_certificate =
      certificate_problems != 0 || code == ERROR_WINHTTP_SECURE_FAILURE ||
      code == ERROR_WINHTTP_SECURE_INVALID_CA || code == ERROR_WINHTTP_SECURE_CERT_CN_INVALID ||
      code == ERROR_WINHTTP_SECURE_CERT_DATE_INVALID || code == ERROR_WINHTTP_SECURE_INVALID_CERT ||
      code == ERROR_WINHTTP_SECURE_CERT_REVOKED || code == ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE;
  if (!about_certificate || request_ == nullptr || state_ == nullptr) return error;
  // WinHTTP hands over the certificate of a refused handshake on some
  // systems; where it does not, the flags alone name the problem.
  auto rejection = std::make_shared<CertificateRejection>();
  {
    std::lock_guard lock(state_->mutex);
    rejection->presented = state_->refused_certificate;
  }
  if (!rejection->presented) rejection->presented = server_certificate();
  rejection->concerned = rejection->presented;
  rejection->problem = certificate_problem_from_winhttp(
      certificate_problems, rejection->presented ? &*rejection->presented : nullptr,
      std::chrono::system_clock::now());
  return std::move(error).with_detail(std::move(rejection));
}

std::uint16_t WinHttpTransport::status_code() const {
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(request_, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return 0;
  }
  return static_cast<std::uint16_t>(status);
}

Result<void> WinHttpTransport::exchange_head(Deadline deadline) {
  constexpr std::string_view kTimeout = "timed out before the response head arrived";
  const std::wstring fields = platform::to_wide(plan_.fields);
  bool challenge_answered = false;
  for (;;) {
    if (!WinHttpSendRequest(request_, fields.c_str(), static_cast<DWORD>(-1L),
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
      return fail(exchange_failed(GetLastError(), 0));
    }
    for (Completion expected : {Completion::Sent, Completion::HeadersAvailable}) {
      auto outcome = wait(deadline, kTimeout);
      if (!outcome) return std::move(outcome).error();
      if (outcome.value().completion != expected) {
        return fail(exchange_failed(outcome.value().error, outcome.value().certificate_problems));
      }
      if (expected == Completion::Sent && !WinHttpReceiveResponse(request_, nullptr)) {
        return fail(exchange_failed(GetLastError(), 0));
      }
    }
    if (status_code() != 407 || !plan_.answers_proxy_challenge() || challenge_answered) return {};

    // The proxy asks for credentials before it opens the tunnel: they go to
    // the proxy alone, in its CONNECT request. Only Basic is offered, as on Linux.
    DWORD schemes = 0, first = 0, target = 0;
    if (!WinHttpQueryAuthSchemes(request_, &schemes, &first, &target) ||
        target != WINHTTP_AUTH_TARGET_PROXY || (schemes & WINHTTP_AUTH_SCHEME_BASIC) == 0 ||
        !WinHttpSetCredentials(request_, WINHTTP_AUTH_TARGET_PROXY, WINHTTP_AUTH_SCHEME_BASIC,
                               platform::to_wide(plan_.proxy->username).c_str(),
                               platform::to_wide(plan_.proxy->password).c_str(), nullptr)) {
      return {};  // the 407 stands as the response
    }
    challenge_answered = true;
    // The phases are those of the request sent last.
    std::lock_guard lock(state_->mutex);
    note_event(state_->instants, ExchangeEvent::SendingAgain, std::chrono::steady_clock::now());
  }
}

void WinHttpTransport::read_connection() {
  ConnectionInfo& c = exchange_.connection;
  // The place connected to: the proxy's, through one.
  const std::string key =
      plan_.proxy ? plan_.proxy->authority() : plan_.server + " " + std::to_string(plan_.port);
  c.remote_port = plan_.proxy ? plan_.proxy->port : plan_.port;

  WINHTTP_CONNECTION_INFO info{};
  DWORD size = sizeof info;
  info.cbSize = size;
  if (WinHttpQueryOption(request_, WINHTTP_OPTION_CONNECTION_INFO, &info, &size)) {
    if (auto remote =
            platform::read_socket_address(&info.RemoteAddress, sizeof info.RemoteAddress)) {
      c.remote_address = format_ip(remote->address);
      c.remote_port = remote->port;
    }
  }
  if (c.remote_address.empty()) {
    // Wine answers the option for IPv4 only; CONNECTED_TO_SERVER names the
    // address of a new connection, and a reused one was reached before.
    std::lock_guard lock(state_->mutex);
    if (!state_->connected_address.empty()) {
      c.remote_address = platform::to_utf8(state_->connected_address);
    } else if (auto known = addresses_.find(key); known != addresses_.end()) {
      c.remote_address = known->second;
    }
  }
  if (!c.remote_address.empty()) addresses_[key] = c.remote_address;

  wchar_t version[32] = {};
  DWORD version_size = sizeof version;
  if (WinHttpQueryHeaders(request_, WINHTTP_QUERY_VERSION, WINHTTP_HEADER_NAME_BY_INDEX, version,
                          &version_size, WINHTTP_NO_HEADER_INDEX)) {
    const std::string text = platform::to_utf8(version);
    c.http_version = text.starts_with("HTTP/") ? text.substr(5) : text;
  }
  if (offer_http2_ && plan_.secure) {
    DWORD used = 0;
    DWORD used_size = sizeof used;
    if (WinHttpQueryOption(request_, WINHTTP_OPTION_HTTP_PROTOCOL_USED, &used, &used_size) &&
        (used & WINHTTP_PROTOCOL_FLAG_HTTP2) != 0) {
      c.http_version = "2";
    }
  }

  if (plan_.secure) {
    // Unknown (empty) where the system cannot tell.
    TlsSession tls;
    SecurityInfo security{};
    DWORD security_size = sizeof security;
    if (WinHttpQueryOption(request_, kOptionSecurityInfo, &security, &security_size)) {
      tls.version = tls_version_name(security.connection.dwProtocol);
      tls.cipher = platform::to_utf8(security.cipher.szCipherSuite);
    }
    // The certificate the handshake already checked: nothing is fetched again.
    tls.certificate = server_certificate();
    c.tls = std::move(tls);
  }
}

Result<ResponseHead> WinHttpTransport::send(const TransportRequest& request, Deadline deadline) {
  close_request();  // a response left unread cannot share the connection
  exchange_ = ExchangeInfo();
  proxy_unreachable_ = false;
  auto plan = plan_winhttp_request(request);
  if (!plan) {
    // A proxy of a kind that WinHTTP cannot use is never reached.
    proxy_unreachable_ = true;
    return std::move(plan).error();
  }
  plan_ = std::move(plan).value();

  auto session = session_for(plan_.proxy);
  if (!session) return std::move(session).error();
  auto connection = connection_for(session.value());
  if (!connection) return std::move(connection).error();
  if (auto opened = open_request(connection.value()); !opened) return opened.error();
  {
    std::lock_guard lock(state_->mutex);
    state_->instants.started = std::chrono::steady_clock::now();
  }
  if (auto head = exchange_head(deadline); !head) return std::move(head).error();

  DWORD size = 0;
  WinHttpQueryHeaders(request_, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                      WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
  // UTF-16, as WinHTTP writes it.
  std::u16string raw(size / sizeof(char16_t) + 1, u'\0');
  size = static_cast<DWORD>(raw.size() * sizeof(char16_t));
  if (!WinHttpQueryHeaders(request_, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                           raw.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    return fail(call_failed("reading the response head"));
  }
  raw.resize(size / sizeof(char16_t));
  const std::string head = head_bytes(raw);
  ResponseHeadParser parser;
  for (std::size_t start = 0; start < head.size();) {
    std::size_t end = head.find('\n', start);
    end = end == std::string::npos ? head.size() : end + 1;
    parser.take_line(std::string_view(head).substr(start, end - start));
    start = end;
  }
  read_connection();
  ResponseHead response = parser.take_head();
  // The head as text holds a Location's bytes only as well as the system
  // mapped them to characters (Wine decodes them with the ANSI code page);
  // its own bytes are read where the system offers them.
  if (response.headers.contains("Location")) {
    if (auto location = wire_location(request_)) {
      response = with_location(std::move(response), *location);
    }
  }
  announced_length_ = announced_length(response, request.method);
  received_ = 0;

  // A HEAD exchange has no body; reading its end hands the connection back
  // for the next request.
  if (request.method == Method::Head) {
    if (auto drained = read_to_end(nullptr, deadline, "timed out before the response head arrived");
        !drained) {
      return std::move(drained).error();
    }
  }
  return response;
}

Result<void> WinHttpTransport::read_to_end(BodySink* sink, Deadline deadline,
                                           std::string_view timeout_text) {
  for (;;) {
    if (auto started = start_read(); !started) return started.error();
    auto outcome = wait(deadline, timeout_text);
    if (!outcome) return std::move(outcome).error();
    if (outcome.value().completion != Completion::Read) {
      return fail(exchange_failed(outcome.value().error, 0));
    }
    const DWORD count = outcome.value().count;
    if (count == 0) {
      if (announced_length_ && received_ < *announced_length_) {
        return fail(Error("the connection closed after " + std::to_string(received_) + " of the " +
                          std::to_string(*announced_length_) + " body bytes announced"));
      }
      finish_exchange();
      return {};
    }
    received_ += count;
    if (std::chrono::steady_clock::now() >= deadline) return fail(Error(std::string(timeout_text)));
    if (sink == nullptr) continue;
    std::optional<Error> refused;
    try {
      if (auto taken = sink->take(std::string_view(state_->buffer.data(), count)); !taken) {
        refused.emplace(std::move(taken).error());
      }
    } catch (const std::exception& e) {
      refused.emplace(std::string("handling the body failed: ") + e.what());
    } catch (...) {
      refused.emplace("handling the body failed");
    }
    if (refused) return fail(std::move(*refused));
  }
}

Result<void> WinHttpTransport::read_body(BodySink* sink, Deadline deadline) {
  if (request_ == nullptr) return {};  // a HEAD exchange, complete already
  return read_to_end(sink, deadline, "timed out while reading the body");
}

void WinHttpTransport::finish_exchange() {
  {
    std::lock_guard lock(state_->mutex);
    state_->instants.finished = std::chrono::steady_clock::now();
    exchange_.timings = phase_timings(state_->instants, plan_.secure);
    // WinHTTP reports CONNECTING_TO_SERVER for a new connection alone.
    exchange_.connection.reused = !state_->instants.connecting;
  }
  close_request();
}

void WinHttpTransport::close_request() {
  if (request_ == nullptr) return;
  // From here on the state belongs to the callbacks, which free it, and to
  // a read still in progress, which then closes the handle.
  bool reading = false;
  {
    std::lock_guard lock(state_->mutex);
    state_->abandoned = true;
    reading = state_->reads_in_flight > 0;
  }
  if (!reading) WinHttpCloseHandle(request_);
  request_ = nullptr;
  state_ = nullptr;
}

Error WinHttpTransport::fail(Error error) {
  close_request();
  return error;
}

}  // namespace

// The trusted authorities are the system store's: SSL_CERT_FILE and
// SSL_CERT_DIR name files for OpenSSL and have no meaning here.
Result<std::unique_ptr<Transport>> make_transport(const std::string& user_agent, const TlsTrust&,
                                                  bool offer_http2) {
  return std::unique_ptr<Transport>(std::make_unique<WinHttpTransport>(user_agent, offer_http2));
}

}  // namespace tarlix::http
