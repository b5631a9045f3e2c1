// The address and port in the system's socket address records, read from
// records that the system's own getaddrinfo made: both families, the port
// in host order, storage larger than the record or not aligned for it, and
// the records that hold no IP address or are cut short.
#include "platform/socket_address.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/ip_address.hpp"
#include "support/system.hpp"

namespace tarlix::platform {
namespace {

struct RecordCase {
  const char* address;  // as given to getaddrinfo, and as read back
  std::uint16_t port;
};

const RecordCase kRecords[] = {
    {"127.0.0.1", 80},
    {"192.0.2.255", 65535},
    {"0.0.0.0", 0},
    {"203.0.113.7", 0x1234},  // the two bytes of the port differ
    {"::1", 8080},
    {"2001:db8::1", 443},
    {"fe80::1:2:3:4", 0x1234},
    {"::ffff:192.0.2.1", 53},  // an IPv4-mapped address stays IPv6
    {"::", 0},
};

std::vector<unsigned char> record_of(const RecordCase& c) {
  std::vector<unsigned char> record = testing_support::system_socket_address(c.address, c.port);
  EXPECT_FALSE(record.empty()) << "the system refused " << c.address;
  return record;
}

void expect_endpoint(const std::optional<SocketEndpoint>& endpoint, const RecordCase& c) {
  ASSERT_TRUE(endpoint.has_value());
  EXPECT_EQ(format_ip(endpoint->address), c.address);
  EXPECT_EQ(endpoint->address.is_v4(), std::string(c.address).find(':') == std::string::npos);
  EXPECT_EQ(endpoint->port, c.port);
}

TEST(ReadSocketAddress, GivesTheAddressAndThePortOfBothFamilies) {
  for (const RecordCase& c : kRecords) {
    SCOPED_TRACE(c.address);
    const std::vector<unsigned char> record = record_of(c);
    expect_endpoint(read_socket_address(record.data(), record.size()), c);
  }
}

TEST(ReadSocketAddress, ReadsARecordInLargerStorageOrAtAnyAlignment) {
  for (const RecordCase& c : kRecords) {
    SCOPED_TRACE(c.address);
    const std::vector<unsigned char> record = record_of(c);
    // A record at the start of storage for any family, larger than itself.
    std::vector<unsigned char> storage = testing_support::unix_socket_address();
    ASSERT_GE(storage.size(), record.size());
    std::copy(record.begin(), record.end(), storage.begin());
    expect_endpoint(read_socket_address(storage.data(), storage.size()), c);
    // The same bytes one byte past an aligned address.
    std::vector<unsigned char> shifted(record.size() + 1);
    std::copy(record.begin(), record.end(), shifted.begin() + 1);
    expect_endpoint(read_socket_address(shifted.data() + 1, record.size()), c);
  }
}

TEST(ReadSocketAddress, RefusesARecordCutShort) {
  for (const RecordCase& c : kRecords) {
    SCOPED_TRACE(c.address);
    const std::vector<unsigned char> record = record_of(c);
    for (std::size_t size : {record.size() - 1, std::size_t{2}, std::size_t{1}, std::size_t{0}}) {
      EXPECT_EQ(read_socket_address(record.data(), size), std::nullopt) << size << " bytes";
    }
  }
}

TEST(ReadSocketAddress, RefusesAFamilyWithoutAnIpAddressAndNoRecord) {
  const std::vector<unsigned char> unix_record = testing_support::unix_socket_address();
  EXPECT_EQ(read_socket_address(unix_record.data(), unix_record.size()), std::nullopt);
  EXPECT_EQ(read_socket_address(nullptr, 128), std::nullopt);
}

}  // namespace
}  // namespace tarlix::platform
