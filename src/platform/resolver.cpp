#include "platform/resolver.hpp"

#include <cstdint>
#include <memory>
#include <string>

#include <cerrno>

#include "platform/socket_address.hpp"
#include "platform/sockets_library.hpp"
#include "platform/system_error.hpp"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#include <sys/types.h>
#endif

namespace tarlix::platform {

namespace {

struct AddrinfoDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddrinfoList = std::unique_ptr<addrinfo, AddrinfoDeleter>;

#ifdef _WIN32

// The system's description of a resolver failure; Windows reports every
// reason through the error code itself.
Error resolver_error(int code, int /*saved_errno*/ = 0) { return Error(system_error_text(code)); }

#else

// The resolver's own description of a getaddrinfo failure. A system error
// carries its reason in errno, which is added to the otherwise bare text.
Error resolver_error(int code, int saved_errno = 0) {
  std::string text = gai_strerror(code);
  if (code == EAI_SYSTEM && saved_errno != 0) {
    text += ": " + system_error_text(saved_errno);
  }
  return Error(std::move(text));
}

#endif

}  // namespace

Result<std::vector<IpAddress>> resolve_host(const std::string& node) {
  if (int status = start_sockets_once(); status != 0) return resolver_error(status);
  // The C interface would silently cut the name at an embedded NUL and look
  // up a different host; such a name cannot exist.
  if (node.find('\0') != std::string::npos) return resolver_error(EAI_NONAME);

  addrinfo hints{};
  hints.ai_flags = 0;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = 0;

  addrinfo* raw = nullptr;
  errno = 0;
  int status = getaddrinfo(node.c_str(), nullptr, &hints, &raw);
  if (status != 0) return resolver_error(status, errno);
  AddrinfoList list(raw);

  std::vector<IpAddress> addresses;
  for (const addrinfo* entry = list.get(); entry != nullptr; entry = entry->ai_next) {
    if (auto endpoint = read_socket_address(entry->ai_addr, entry->ai_addrlen)) {
      addresses.push_back(endpoint->address);
    }
  }
  return addresses;
}

}  // namespace tarlix::platform
