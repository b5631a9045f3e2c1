#include "platform/socket_address.hpp"

#include <array>
#include <cstddef>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace tarlix::platform {

std::optional<SocketEndpoint> read_socket_address(const void* address, std::size_t size) {
  using Family = decltype(sockaddr::sa_family);
  if (address == nullptr || size < offsetof(sockaddr, sa_family) + sizeof(Family)) {
    return std::nullopt;
  }
  // Copied out, since the bytes need not be aligned for the records.
  Family family;
  std::memcpy(&family, static_cast<const char*>(address) + offsetof(sockaddr, sa_family),
              sizeof family);
  if (family == AF_INET && size >= sizeof(sockaddr_in)) {
    sockaddr_in in4;
    std::memcpy(&in4, address, sizeof in4);
    std::array<std::uint8_t, 4> octets;
    std::memcpy(octets.data(), &in4.sin_addr, octets.size());
    return SocketEndpoint{IpAddress::v4(octets), ntohs(in4.sin_port)};
  }
  if (family == AF_INET6 && size >= sizeof(sockaddr_in6)) {
    sockaddr_in6 in6;
    std::memcpy(&in6, address, sizeof in6);
    std::array<std::uint8_t, 16> octets;
    std::memcpy(octets.data(), &in6.sin6_addr, octets.size());
    return SocketEndpoint{IpAddress::v6(octets), ntohs(in6.sin6_port)};
  }
  return std::nullopt;
}

}  // namespace tarlix::platform
