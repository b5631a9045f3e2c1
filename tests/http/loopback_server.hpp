// A minimal HTTP/1.1 server on 127.0.0.1 for the transports' own tests: each
// connection gets its requests answered, one after another, by a handler
// that returns the bytes to send. Connections are served one at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "support/system.hpp"

namespace tarlix::http {

/// What the server does with one request.
struct Reply {
  Reply(std::string data) : bytes(std::move(data)) {}  // NOLINT: a reply is its bytes
  Reply(std::string data, bool then_close) : bytes(std::move(data)), close(then_close) {}

  std::string bytes;   ///< sent as they are; "" sends nothing and closes
  bool close = false;  ///< close the connection after sending
};

class LoopbackServer {
 public:
  /// Answers a request head (up to its empty line).
  using Handler = std::function<Reply(const std::string& request)>;

  explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = testing_support::listen_on_loopback(port_);
    thread_ = std::thread([this] { serve(); });
  }

  ~LoopbackServer() {
    stopping_ = true;
    testing_support::close_socket(listener_);
    thread_.join();
  }

  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  /// The connections accepted so far.
  int connections() const { return connections_; }

 private:
  static constexpr std::chrono::milliseconds kPoll{50};

  void serve() {
    while (!stopping_) {
      const testing_support::SocketHandle connection =
          testing_support::accept_connection(listener_);
      if (connection == testing_support::kNoSocket) return;
      ++connections_;
      std::string pending;
      char buffer[4096];
      for (;;) {
        const std::size_t end = pending.find("\r\n\r\n");
        if (end != std::string::npos) {
          const Reply reply = handler_(pending.substr(0, end + 4));
          pending.erase(0, end + 4);
          if (reply.bytes.empty() || !testing_support::send_all(connection, reply.bytes) ||
              reply.close) {
            break;
          }
          continue;
        }
        // A connection that the client keeps for its next request (as
        // WinHTTP's pool does for half a minute after its handles are
        // closed) must not hold the server when it stops; and a shutdown
        // from another thread does not wake a blocked receive everywhere.
        while (!stopping_ && !testing_support::wait_readable(connection, kPoll)) {}
        if (stopping_) break;
        const long n = testing_support::receive_some(connection, buffer, sizeof buffer);
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
      }
      testing_support::close_socket(connection);
    }
  }

  Handler handler_;
  testing_support::SocketHandle listener_ = testing_support::kNoSocket;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

/// A whole response: status line, Content-Length and the body.
inline std::string http_response(const std::string& body, const std::string& status = "200 OK") {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         body;
}

}  // namespace tarlix::http
