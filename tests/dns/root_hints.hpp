// The root servers as the published root hints file in tests/data/dns
// lists them, read independently of the program's own list.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/read_file.hpp"
#include "text/ascii.hpp"

namespace tarlix::dns {

/// One address record of the hints file: the server's name in lower case
/// without the final dot, and the address as the file writes it.
struct HintAddress {
  std::string server;
  std::string address;
};

/// The A and AAAA records of the file, in file order.
inline std::vector<HintAddress> read_root_hints() {
  std::istringstream file(testing_support::read_file(TARLIX_TEST_DATA_DIR "/dns/root.hints"));
  std::vector<HintAddress> out;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == ';') continue;
    std::istringstream fields(line);
    std::string owner, ttl, type, value;
    fields >> owner >> ttl >> type >> value;
    if (type != "A" && type != "AAAA") continue;
    if (!owner.empty() && owner.back() == '.') owner.pop_back();
    out.push_back({text::ascii_lowercase(owner), value});
  }
  return out;
}

}  // namespace tarlix::dns
