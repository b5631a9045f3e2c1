// One DNS query to one server over the network, over UDP or over TCP.
#pragma once

#include <chrono>
#include <cstdint>

#include "common/error.hpp"
#include "common/ip_address.hpp"
#include "common/result.hpp"
#include "dnswire/message.hpp"

namespace tarlix::platform {

/// One question for one server.
struct DnsRequest {
  IpAddress server;
  std::uint16_t port = 53;
  dnswire::Question question;
  std::chrono::steady_clock::time_point deadline;  ///< when to stop waiting
};

/// Attached to the error of an exchange in which the server did send an
/// answer, but one that cannot be used: "应答格式错误", "应答与查询不符" or
/// "TCP应答不完整" (once some of it came). A server that answers so has
/// answered, badly, and is not to be taken for one that is silent.
struct GarbledAnswer final : ErrorDetail {};

/// Sends `request.question` to the server over UDP as the query of
/// dnswire::encode_query (an iterative query offering a 1232-byte payload)
/// with a random ID, from a random source port (49152 to 65535, both drawn
/// from the system's random source; after eight ports in use, the port the
/// system picks), and waits until the deadline for the answer. A datagram
/// counts as the answer only when it comes from the server's address and
/// port, reads as a DNS message, and answers the query sent (its ID and
/// question: dnswire::answers_query); every other datagram is dropped and
/// the wait goes on, except that one from the server with the query's ID
/// that is no DNS message ends the wait as malformed. A truncated answer is
/// returned as it is (its `truncated` flag set): asking again over TCP is
/// the caller's choice. Never waits past the deadline.
///
/// Fails with "应答超时" when no answer came in time; "无法取得随机数";
/// "无法创建套接字", "无法发送查询" or "接收应答失败" (an ICMP error such as
/// a refused port included), each caused by the system's text; or
/// "应答格式错误", caused by what dnswire::describe says of the answer (with
/// a GarbledAnswer attached).
Result<dnswire::Message> exchange_dns_udp(const DnsRequest& request);

/// Asks the same over TCP: connects to the server, sends the query with its
/// two-byte length and reads the answer's length and then as many bytes,
/// never more than that length announces (at most 65535), never past the
/// deadline. The answer must answer the query sent.
///
/// Fails with "应答超时"; "无法取得随机数"; "无法创建套接字", "TCP连接失败",
/// "无法发送查询" or "接收应答失败", caused by the system's text;
/// "TCP应答不完整" when the server closes the connection before the whole
/// answer; "应答格式错误" as above; or "应答与查询不符" when the answer is for
/// another query; these three with a GarbledAnswer attached (the first
/// only once the server had sent some of its answer).
Result<dnswire::Message> exchange_dns_tcp(const DnsRequest& request);

}  // namespace tarlix::platform
