// A transport that answers from a script and records what it was asked, for
// the tests of the client and of the page request.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "http/transport.hpp"

namespace tarlix::http {

struct Sent {
  Method method;
  std::string url;
  std::string proxy;  // the proxy's URL; "" for a direct connection
  Deadline deadline;
  std::vector<IpAddress> addresses;  // to connect to, for a direct one
};

// Answers each URL with a scripted head and body; records what was asked.
class ScriptedTransport : public Transport {
 public:
  struct Answer {
    std::uint16_t status = 200;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string body;
  };

  std::map<std::string, Answer> answers;
  std::vector<Sent> sent;
  std::vector<std::pair<bool, Deadline>> reads;  // (into a sink, deadline)
  std::optional<Error> fail_send;
  std::optional<Error> fail_read;
  std::size_t chunk_size = 0;
  // Proxies (by URL) through which a request fails: true for one that
  // cannot be reached (the client may try the next), false for a failure
  // past it.
  std::map<std::string, bool> failing_proxies;

  Result<ResponseHead> send(const TransportRequest& request, Deadline deadline) override {
    const std::string proxy = request.proxy ? request.proxy->url : std::string();
    sent.push_back({request.method, request.url.href(), proxy, deadline, request.addresses});
    proxy_unreachable_ = false;
    if (fail_send) return *fail_send;
    if (auto failing = failing_proxies.find(proxy); failing != failing_proxies.end()) {
      proxy_unreachable_ = failing->second;
      return Error("failed at " + proxy);
    }
    auto it = answers.find(request.url.href());
    if (it == answers.end()) return Error("no route to " + request.url.href());
    current_ = it->second;
    ResponseHead head;
    head.status_code = current_.status;
    for (const auto& [name, value] : current_.fields) head.headers.append(name, value);
    return head;
  }

  // Hands the body over in chunks of `chunk_size` bytes (all at once when 0),
  // then fails with `fail_read` when it is set.
  Result<void> read_body(BodySink* sink, Deadline deadline) override {
    reads.emplace_back(sink != nullptr, deadline);
    if (sink == nullptr) return {};
    std::string_view rest = current_.body;
    do {
      const std::size_t size = chunk_size == 0 ? rest.size() : std::min(chunk_size, rest.size());
      if (auto taken = sink->take(rest.substr(0, size)); !taken) return taken;
      rest.remove_prefix(size);
    } while (!rest.empty());
    if (fail_read) return *fail_read;
    return {};
  }

  ExchangeInfo last_exchange() const override { return {}; }
  bool proxy_unreachable() const override { return proxy_unreachable_; }

 private:
  Answer current_;
  bool proxy_unreachable_ = false;
};

// Keeps the whole body, for checking what reached the sink.
struct StringSink final : BodySink {
  std::string text;
  Result<void> take(std::string_view chunk) override {
    text.append(chunk);
    return {};
  }
};

}  // namespace tarlix::http
