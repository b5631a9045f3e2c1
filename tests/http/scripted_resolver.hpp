// A resolver of the automatic proxy configuration that answers from a
// script and records what it was asked, for the tests of the proxy router
// and of the client.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "platform/auto_proxy.hpp"

namespace tarlix::http {

struct Asked {
  std::string url;
  platform::AutoProxyMethod method;
  std::chrono::steady_clock::time_point deadline;
};

// Answers each method from `answers` ("no script" when it has none) and
// appends every question to the caller's `asked`.
class ScriptedResolver final : public platform::AutoProxyResolver {
 public:
  explicit ScriptedResolver(std::vector<Asked>& asked) : asked_(asked) {}

  std::map<platform::AutoProxyMethod, Result<platform::AutoProxyAnswer>> answers;

  Result<platform::AutoProxyAnswer> resolve(
      const std::string& url, platform::AutoProxyMethod method,
      std::chrono::steady_clock::time_point deadline) override {
    asked_.push_back({url, method, deadline});
    if (auto it = answers.find(method); it != answers.end()) return it->second;
    return Error("no script");
  }

 private:
  std::vector<Asked>& asked_;
};

}  // namespace tarlix::http
