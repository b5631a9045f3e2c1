#include "common/ip_address.hpp"

#include <fmt/format.h>

namespace tarlix {

namespace {

std::string format_v4(const std::uint8_t* b) {
  return fmt::format("{}.{}.{}.{}", b[0], b[1], b[2], b[3]);
}

std::string format_v6(const std::array<std::uint8_t, 16>& b) {
  // ::ffff:a.b.c.d is the only form with an embedded IPv4 address.
  bool mapped = b[10] == 0xff && b[11] == 0xff;
  for (int i = 0; i < 10 && mapped; ++i) mapped = b[i] == 0;
  if (mapped) return "::ffff:" + format_v4(&b[12]);

  std::array<unsigned, 8> groups{};
  for (int i = 0; i < 8; ++i) groups[i] = (b[2 * i] << 8) | b[2 * i + 1];

  // The longest run of at least two zero groups, the leftmost on a tie.
  int best_start = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && groups[j] == 0) ++j;
    if (j - i > best_len) {
      best_start = i;
      best_len = j - i;
    }
    i = j;
  }

  std::string out;
  for (int i = 0; i < 8; ++i) {
    if (i == best_start) {
      out += "::";
      i += best_len - 1;
      continue;
    }
    if (!out.empty() && out.back() != ':') out += ':';
    fmt::format_to(std::back_inserter(out), "{:x}", groups[i]);
  }
  return out;
}

}  // namespace

std::string format_ip(const IpAddress& address) {
  return address.is_v4() ? format_v4(address.bytes().data()) : format_v6(address.bytes());
}

std::string format_ip_port(const IpAddress& address, std::uint16_t port) {
  return fmt::format("{}:{}", format_ip(address), port);
}

}  // namespace tarlix
