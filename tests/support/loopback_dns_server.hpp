// A small DNS server on the loopback interface (127.0.0.1 or ::1) for the
// tests of the DNS exchange and of its sockets: a UDP socket and a TCP
// listener on one port, each answering through a handler of the test's, and
// a second UDP socket from which a test may send datagrams that come from
// another port.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/ip_address.hpp"
#include "support/system.hpp"

namespace tarlix::testing_support {

class LoopbackDnsServer {
 public:
  /// A datagram to send in reply, from the server's port or from another.
  struct Datagram {
    std::string bytes;
    bool from_other_port = false;
  };
  /// The datagrams that answer one query (none: stay silent).
  using UdpHandler = std::function<std::vector<Datagram>(const std::string& query)>;
  /// The bytes to write on a TCP connection for one query (its two length
  /// bytes stripped); nullopt keeps the connection open and silent.
  using TcpHandler = std::function<std::optional<std::string>(const std::string& query)>;

  LoopbackDnsServer(testing_support::Loopback family, UdpHandler udp, TcpHandler tcp = {})
      : family_(family), udp_handler_(std::move(udp)), tcp_handler_(std::move(tcp)) {
    using namespace testing_support;
    // The TCP port may be taken where the UDP one was free: try a few.
    for (int attempt = 0; attempt < 10 && listener_ == kNoSocket; ++attempt) {
      if (udp_ != kNoSocket) close_socket(udp_);
      port_ = 0;
      udp_ = bind_udp_on_loopback(port_, family);
      if (udp_ == kNoSocket) return;
      std::uint16_t tcp_port = port_;
      listener_ = listen_on_loopback(tcp_port, family);
    }
    std::uint16_t other_port = 0;
    other_ = bind_udp_on_loopback(other_port, family);
    if (listener_ != kNoSocket && other_ != kNoSocket) thread_ = std::thread([this] { serve(); });
  }

  ~LoopbackDnsServer() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    using namespace testing_support;
    for (SocketHandle socket : {udp_, listener_, other_}) {
      if (socket != kNoSocket) close_socket(socket);
    }
  }

  LoopbackDnsServer(const LoopbackDnsServer&) = delete;
  LoopbackDnsServer& operator=(const LoopbackDnsServer&) = delete;

  /// False when the sockets could not be made (e.g. no IPv6 on loopback).
  bool running() const { return thread_.joinable(); }
  std::uint16_t port() const { return port_; }
  IpAddress address() const {
    return family_ == testing_support::Loopback::V4
               ? IpAddress::v4({127, 0, 0, 1})
               : IpAddress::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  }

  /// The UDP queries received so far, and the ports they came from.
  std::vector<std::pair<std::string, std::uint16_t>> udp_queries() const {
    std::lock_guard lock(mutex_);
    return udp_queries_;
  }

 private:
  static constexpr std::chrono::milliseconds kPoll{10};

  void serve() {
    using namespace testing_support;
    std::string buffer(65535, '\0');
    while (!stopping_) {
      if (wait_readable(udp_, kPoll)) {
        DatagramPeer peer;
        const long n = receive_datagram(udp_, buffer.data(), buffer.size(), peer);
        if (n > 0) {
          const std::string query(buffer.data(), static_cast<std::size_t>(n));
          {
            std::lock_guard lock(mutex_);
            udp_queries_.emplace_back(query, peer_port(peer));
          }
          for (const Datagram& reply : udp_handler_(query)) {
            send_datagram(reply.from_other_port ? other_ : udp_, reply.bytes, peer);
          }
        }
      }
      if (wait_readable(listener_, kPoll)) serve_connection(accept_connection(listener_));
    }
  }

  // Reads one framed query and answers it; holds a silent connection open
  // until the server stops.
  void serve_connection(testing_support::SocketHandle connection) {
    using namespace testing_support;
    if (connection == kNoSocket) return;
    std::string received;
    char chunk[4096];
    std::size_t wanted = 2;
    while (!stopping_ && received.size() < wanted) {
      if (!wait_readable(connection, kPoll)) continue;
      const long n = receive_some(connection, chunk, sizeof chunk);
      if (n <= 0) break;
      received.append(chunk, static_cast<std::size_t>(n));
      if (received.size() >= 2) {
        wanted = 2 + static_cast<std::size_t>(static_cast<std::uint8_t>(received[0]) << 8 |
                                              static_cast<std::uint8_t>(received[1]));
      }
    }
    if (received.size() >= wanted && tcp_handler_) {
      if (const auto reply = tcp_handler_(received.substr(2, wanted - 2))) {
        send_all(connection, *reply);
      } else {
        while (!stopping_) wait_readable(connection, kPoll);
      }
    }
    close_socket(connection);
  }

  testing_support::Loopback family_;
  UdpHandler udp_handler_;
  TcpHandler tcp_handler_;
  testing_support::SocketHandle udp_ = testing_support::kNoSocket;
  testing_support::SocketHandle listener_ = testing_support::kNoSocket;
  testing_support::SocketHandle other_ = testing_support::kNoSocket;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::uint16_t>> udp_queries_;
  std::thread thread_;
};

}  // namespace tarlix::testing_support
