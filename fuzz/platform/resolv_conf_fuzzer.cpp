// libFuzzer target for the resolver configuration reader
// (platform::parse_resolv_conf): arbitrary bytes as the contents of a
// resolv.conf. Besides the sanitizers' checks, the promises of
// platform/resolv_conf.hpp: at most three servers, none without a
// "nameserver" line, the local stub named exactly when every server is
// 127.0.0.53 or 127.0.0.54; and work that grows linearly with the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../support/work.hpp"
#include "common/ip_address.hpp"
#include "platform/resolv_conf.hpp"

namespace {

using tarlix::IpAddress;
using tarlix::fuzz::require;

bool is_stub(const IpAddress& address) {
  return address == IpAddress::v4({127, 0, 0, 53}) || address == IpAddress::v4({127, 0, 0, 54});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto servers = tarlix::platform::parse_resolv_conf(text);
  require(servers.size() <= 3);
  if (text.find("nameserver") == std::string_view::npos) require(servers.empty());
  bool all_stub = !servers.empty();
  for (const IpAddress& server : servers) all_stub = all_stub && is_stub(server);
  require(tarlix::platform::names_only_local_stub(servers) == all_stub);
  tarlix::fuzz::require_linear(
      text, [](std::string_view longer) { (void)tarlix::platform::parse_resolv_conf(longer); });
  return 0;
}
