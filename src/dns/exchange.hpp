// One DNS query to one server over the network, over UDP or over TCP: the
// query sent, the answer told from every other datagram, and what the user
// reads when there is none. The sockets are platform::DnsSocket's.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/error.hpp"
#include "common/ip_address.hpp"
#include "common/result.hpp"
#include "dnswire/message.hpp"

namespace tarlix::dns {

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
/// port and read_datagram_answer takes it; every other datagram is dropped
/// and the wait goes on. A truncated answer is returned as it is (its
/// `truncated` flag set): asking again over TCP is the caller's choice.
/// Never waits past the deadline.
///
/// Fails with "应答超时" when no answer came in time; "无法取得随机数";
/// "无法创建套接字", "无法发送查询" or "接收应答失败" (an ICMP error such as
/// a refused port included), each caused by the system's text; or
/// "应答格式错误" as read_datagram_answer says.
Result<dnswire::Message> exchange_udp(const DnsRequest& request);

/// Asks the same over TCP: connects to the server, sends the query with its
/// two-byte length and reads the answer's length and then as many bytes,
/// never more than that length announces (at most 65535), never past the
/// deadline. The answer is read by read_stream_answer.
///
/// Fails with "应答超时"; "无法取得随机数"; "无法创建套接字", "TCP连接失败",
/// "无法发送查询" or "接收应答失败", caused by the system's text;
/// "TCP应答不完整" when the server closes the connection before the whole
/// answer (with a GarbledAnswer attached once the server had sent some of
/// it); or what read_stream_answer fails with.
Result<dnswire::Message> exchange_tcp(const DnsRequest& request);

/// What a datagram from the server asked, `bytes`, is to the query with ID
/// `id` for `question`: the answer when it reads as a DNS message that
/// answers the query (dnswire::answers_query); nullopt for any other
/// message, and for bytes that are no DNS message and do not begin with the
/// query's ID (both are dropped while the wait goes on). Fails with
/// "应答格式错误", caused by what dnswire::describe says of the bytes, with a
/// GarbledAnswer attached, for bytes that begin with the query's ID but are
/// no DNS message.
std::optional<Result<dnswire::Message>> read_datagram_answer(std::string_view bytes,
                                                             std::uint16_t id,
                                                             const dnswire::Question& question);

/// The answer in `message`, the bytes after a TCP answer's two length
/// bytes, to the query with ID `id` for `question`. Fails with a
/// GarbledAnswer attached: "应答格式错误", caused by what dnswire::describe
/// says, for bytes that are no DNS message; "应答与查询不符" for a message
/// that does not answer the query.
Result<dnswire::Message> read_stream_answer(std::string_view message, std::uint16_t id,
                                            const dnswire::Question& question);

}  // namespace tarlix::dns
