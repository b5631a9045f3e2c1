#include "records/dns_trace.hpp"

namespace tarlix {

std::string_view transport_text(DnsTransport transport) {
  return transport == DnsTransport::Tcp ? "tcp" : "udp";
}

}  // namespace tarlix
