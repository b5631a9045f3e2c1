// The address and port held in the system's socket address records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/ip_address.hpp"

namespace tarlix::platform {

/// An IP address and a port.
struct SocketEndpoint {
  IpAddress address;
  std::uint16_t port = 0;  ///< in host byte order; 0 where the record has none
};

/// The address and port of the socket address in the `size` bytes at
/// `address` (a sockaddr_in or sockaddr_in6, or storage that holds one);
/// nullopt for another family or when `size` is too small for its record.
std::optional<SocketEndpoint> read_socket_address(const void* address, std::size_t size);

}  // namespace tarlix::platform
