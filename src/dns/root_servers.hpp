// The thirteen root name servers, where every delegation walk starts.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tarlix::dns {

/// A root server: its name and its published IPv4 and IPv6 addresses (the
/// IPv6 one as its eight 16-bit groups).
struct RootServer {
  std::string_view name;
  std::array<std::uint8_t, 4> ipv4;
  std::array<std::uint16_t, 8> ipv6;
};

/// The date of the root hints file the list below copies (root zone
/// version 2024041801). The addresses change rarely (b.root-servers.net
/// last, in November 2023); check them against a newer file now and then.
inline constexpr std::string_view kRootServersDate = "2024-04-18";

/// The root servers in the order of their names, a to m.
inline constexpr std::array<RootServer, 13> kRootServers{{
    {"a.root-servers.net", {198, 41, 0, 4}, {0x2001, 0x503, 0xba3e, 0, 0, 0, 0x2, 0x30}},
    {"b.root-servers.net", {170, 247, 170, 2}, {0x2801, 0x1b8, 0x10, 0, 0, 0, 0, 0xb}},
    {"c.root-servers.net", {192, 33, 4, 12}, {0x2001, 0x500, 0x2, 0, 0, 0, 0, 0xc}},
    {"d.root-servers.net", {199, 7, 91, 13}, {0x2001, 0x500, 0x2d, 0, 0, 0, 0, 0xd}},
    {"e.root-servers.net", {192, 203, 230, 10}, {0x2001, 0x500, 0xa8, 0, 0, 0, 0, 0xe}},
    {"f.root-servers.net", {192, 5, 5, 241}, {0x2001, 0x500, 0x2f, 0, 0, 0, 0, 0xf}},
    {"g.root-servers.net", {192, 112, 36, 4}, {0x2001, 0x500, 0x12, 0, 0, 0, 0, 0xd0d}},
    {"h.root-servers.net", {198, 97, 190, 53}, {0x2001, 0x500, 0x1, 0, 0, 0, 0, 0x53}},
    {"i.root-servers.net", {192, 36, 148, 17}, {0x2001, 0x7fe, 0, 0, 0, 0, 0, 0x53}},
    {"j.root-servers.net", {192, 58, 128, 30}, {0x2001, 0x503, 0xc27, 0, 0, 0, 0x2, 0x30}},
    {"k.root-servers.net", {193, 0, 14, 129}, {0x2001, 0x7fd, 0, 0, 0, 0, 0, 0x1}},
    {"l.root-servers.net", {199, 7, 83, 42}, {0x2001, 0x500, 0x9f, 0, 0, 0, 0, 0x42}},
    {"m.root-servers.net", {202, 12, 27, 33}, {0x2001, 0xdc3, 0, 0, 0, 0, 0, 0x35}},
}};

}  // namespace tarlix::dns
