#include "platform/system_resolvers.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resolv_conf.hpp"
#include "platform/socket_address.hpp"
#include "platform/system_error.hpp"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>

#include "platform/wide_text.hpp"
#endif

namespace tarlix::platform {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The name servers of the resolv.conf at `path` (parse_resolv_conf), read
// line by line to its end, as the C library reads it, or until it names as
// many servers as the C library keeps; only one line is held at a time.
// Fails with the system's text.
Result<std::vector<IpAddress>> read_name_servers(const std::string& path) {
  errno = 0;
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return Error(system_error_text(errno));
  std::vector<IpAddress> servers;
  std::string line;
  char chunk[4096];
  for (;;) {
    const std::size_t read = std::fread(chunk, 1, sizeof chunk, file.get());
    if (std::ferror(file.get())) return Error(system_error_text(errno));
    std::string_view rest(chunk, read);
    for (std::size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
      line.append(rest.substr(0, end));
      rest.remove_prefix(end + 1);
      if (auto server = read_nameserver_line(line)) servers.push_back(*server);
      if (servers.size() == kMaxResolvConfServers) return servers;
      line.clear();
    }
    line.append(rest);
    if (read < sizeof chunk) break;
  }
  if (auto server = read_nameserver_line(line)) servers.push_back(*server);
  return servers;
}

void append_servers(std::vector<SystemResolver>& out, const std::string& source,
                    const std::vector<IpAddress>& servers) {
  for (const IpAddress& server : servers) out.push_back({source, server});
}

}  // namespace

Result<std::vector<SystemResolver>> resolvers_from_files(const std::string& configuration,
                                                         const std::string& stub_upstream) {
  Result<std::vector<IpAddress>> servers = read_name_servers(configuration);
  if (!servers) return std::move(servers).error().context("无法读取" + configuration);
  std::vector<SystemResolver> out;
  if (servers.value().empty()) {
    // The C library's resolver then asks the computer itself.
    out.push_back({configuration + "未列出nameserver，C库默认询问本机", kResolvConfDefaultServer});
    return out;
  }
  append_servers(out, configuration, servers.value());
  if (names_only_local_stub(servers.value())) {
    // Without the stub's own file there is nothing more to learn.
    if (Result<std::vector<IpAddress>> upstream = read_name_servers(stub_upstream)) {
      append_servers(out, stub_upstream, upstream.value());
    }
  }
  return out;
}

#ifdef _WIN32

Result<std::vector<SystemResolver>> system_resolvers() {
  // Only the DNS servers and the friendly names are wanted.
  constexpr ULONG kFlags = GAA_FLAG_SKIP_UNICAST | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST;
  // The system says how much room the list needs; it may grow between two
  // calls, so ask again a few times.
  ULONG size = 16 * 1024;
  std::unique_ptr<char[]> buffer;
  ULONG status = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < 4 && status == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer = std::make_unique<char[]>(size);
    status = GetAdaptersAddresses(AF_UNSPEC, kFlags, nullptr,
                                  reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.get()), &size);
  }
  std::vector<SystemResolver> out;
  if (status == ERROR_NO_DATA) return out;
  if (status != NO_ERROR) {
    return Error("无法读取网络适配器", Error(system_error_text(static_cast<int>(status))));
  }
  for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.get());
       adapter != nullptr; adapter = adapter->Next) {
    if (adapter->OperStatus != IfOperStatusUp) continue;
    const std::string name =
        adapter->FriendlyName != nullptr ? to_utf8(adapter->FriendlyName) : std::string();
    for (const IP_ADAPTER_DNS_SERVER_ADDRESS* server = adapter->FirstDnsServerAddress;
         server != nullptr; server = server->Next) {
      const auto endpoint = read_socket_address(
          server->Address.lpSockaddr, static_cast<std::size_t>(server->Address.iSockaddrLength));
      if (endpoint) out.push_back({name, endpoint->address});
    }
  }
  return out;
}

#else

Result<std::vector<SystemResolver>> system_resolvers() {
  return resolvers_from_files("/etc/resolv.conf", "/run/systemd/resolve/resolv.conf");
}

#endif

}  // namespace tarlix::platform
