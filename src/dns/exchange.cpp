#include "dns/exchange.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "platform/dns_exchange.hpp"
#include "platform/random.hpp"

namespace tarlix::dns {

namespace {

using platform::DnsSocket;
using platform::SocketFailure;
using platform::SocketStep;

// An answer that came but cannot be used.
Error garbled(Error error) {
  return std::move(error).with_detail(std::make_shared<GarbledAnswer>());
}

// An answer that does not even read as a DNS message.
Error malformed(const dnswire::ParseResult& parsed) {
  return garbled(Error("应答格式错误", Error(std::string(dnswire::describe(parsed.error())))));
}

// What the user reads of a socket failure of an exchange of `kind`: a
// datagram socket's connection is part of sending the query.
Error failure_text(const SocketFailure& failure, DnsSocket::Kind kind) {
  const char* what = "接收应答失败";
  switch (failure.step) {
    case SocketStep::Deadline:
      return Error("应答超时");
    case SocketStep::Open:
      what = "无法创建套接字";
      break;
    case SocketStep::Connect:
      what = kind == DnsSocket::Kind::Stream ? "TCP连接失败" : "无法发送查询";
      break;
    case SocketStep::Send:
      what = "无法发送查询";
      break;
    case SocketStep::Receive:
      break;
  }
  return Error(what, Error(failure.system_text));
}

// A random ID, and random ports in the dynamic range.
struct QueryIdentity {
  std::uint16_t id = 0;
  std::array<std::uint16_t, 8> ports{};
};

Result<QueryIdentity> draw_identity() {
  std::array<std::uint8_t, 18> bytes{};
  if (auto filled = platform::fill_random(bytes); !filled) return std::move(filled).error();
  QueryIdentity identity;
  identity.id = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
  for (std::size_t i = 0; i < identity.ports.size(); ++i) {
    const auto value = static_cast<std::uint16_t>(bytes[2 + 2 * i] << 8 | bytes[3 + 2 * i]);
    identity.ports[i] = static_cast<std::uint16_t>(49152 + value % 16384);
  }
  return identity;
}

// A socket of `kind` to the server, with the query sent.
struct SentQuery {
  std::uint16_t id = 0;
  std::optional<DnsSocket> socket;
};

// The set-up both transports share: an identity drawn, a socket connected
// (from a random port over UDP) and the query sent as `frame` gives it.
Result<SentQuery> send_query(const DnsRequest& request, DnsSocket::Kind kind,
                             std::string (*frame)(std::uint16_t, const dnswire::Question&)) {
  Result<QueryIdentity> identity = draw_identity();
  if (!identity) return std::move(identity).error();
  const bool datagram = kind == DnsSocket::Kind::Datagram;
  const std::span<const std::uint16_t> ports =
      datagram ? std::span<const std::uint16_t>(identity.value().ports)
               : std::span<const std::uint16_t>();
  auto connected =
      DnsSocket::connect(kind, {request.server, request.port}, ports, request.deadline);
  if (auto* failed = std::get_if<SocketFailure>(&connected)) return failure_text(*failed, kind);
  SentQuery sent{identity.value().id, std::move(std::get<DnsSocket>(connected))};
  if (auto failed = sent.socket->send(frame(sent.id, request.question), request.deadline)) {
    return failure_text(*failed, kind);
  }
  return sent;
}

std::string datagram_query(std::uint16_t id, const dnswire::Question& question) {
  return dnswire::encode_query(id, question);
}

std::string stream_query(std::uint16_t id, const dnswire::Question& question) {
  return dnswire::frame_for_tcp(dnswire::encode_query(id, question));
}

}  // namespace

std::optional<Result<dnswire::Message>> read_datagram_answer(std::string_view bytes,
                                                             std::uint16_t id,
                                                             const dnswire::Question& question) {
  dnswire::ParseResult parsed = dnswire::parse_message(bytes);
  if (!parsed) {
    const bool our_id = bytes.size() >= 2 && static_cast<std::uint8_t>(bytes[0]) == id >> 8 &&
                        static_cast<std::uint8_t>(bytes[1]) == (id & 0xFF);
    if (!our_id) return std::nullopt;
    return Result<dnswire::Message>(malformed(parsed));
  }
  if (!dnswire::answers_query(parsed.value(), id, question)) return std::nullopt;
  return Result<dnswire::Message>(std::move(parsed).value());
}

Result<dnswire::Message> read_stream_answer(std::string_view message, std::uint16_t id,
                                            const dnswire::Question& question) {
  dnswire::ParseResult parsed = dnswire::parse_message(message);
  if (!parsed) return malformed(parsed);
  if (!dnswire::answers_query(parsed.value(), id, question)) {
    return garbled(Error("应答与查询不符"));
  }
  return std::move(parsed).value();
}

Result<dnswire::Message> exchange_udp(const DnsRequest& request) {
  constexpr auto kind = DnsSocket::Kind::Datagram;
  Result<SentQuery> sent = send_query(request, kind, datagram_query);
  if (!sent) return std::move(sent).error();
  DnsSocket& socket = *sent.value().socket;

  // One buffer of the largest datagram, whatever the server says it sends.
  std::string buffer(65535, '\0');
  for (;;) {
    auto received = socket.receive(buffer, request.deadline);
    if (auto* failed = std::get_if<SocketFailure>(&received)) return failure_text(*failed, kind);
    const platform::Received& datagram = std::get<platform::Received>(received);
    if (!datagram.sender || !(datagram.sender->address == request.server) ||
        datagram.sender->port != request.port) {
      continue;
    }
    auto answer = read_datagram_answer(std::string_view(buffer.data(), datagram.size),
                                       sent.value().id, request.question);
    if (answer) return std::move(*answer);
  }
}

Result<dnswire::Message> exchange_tcp(const DnsRequest& request) {
  constexpr auto kind = DnsSocket::Kind::Stream;
  Result<SentQuery> sent = send_query(request, kind, stream_query);
  if (!sent) return std::move(sent).error();
  DnsSocket& socket = *sent.value().socket;

  // The two length bytes, then exactly as many bytes as they announce; the
  // answer grows only as its bytes arrive.
  std::string answer;
  std::size_t wanted = 2;
  std::array<char, 4096> chunk{};
  while (answer.size() < wanted) {
    const std::size_t room = std::min(chunk.size(), wanted - answer.size());
    auto received = socket.receive(std::span<char>(chunk.data(), room), request.deadline);
    if (auto* failed = std::get_if<SocketFailure>(&received)) return failure_text(*failed, kind);
    const std::size_t size = std::get<platform::Received>(received).size;
    if (size == 0) {
      // A connection closed before the first byte carried no answer at all.
      return answer.empty() ? Error("TCP应答不完整") : garbled(Error("TCP应答不完整"));
    }
    answer.append(chunk.data(), size);
    if (wanted == 2 && answer.size() == 2) {
      wanted += static_cast<std::size_t>(static_cast<std::uint8_t>(answer[0]) << 8 |
                                         static_cast<std::uint8_t>(answer[1]));
    }
  }
  return read_stream_answer(std::string_view(answer).substr(2), sent.value().id, request.question);
}

}  // namespace tarlix::dns
