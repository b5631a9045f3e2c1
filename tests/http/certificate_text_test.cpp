// The text forms of a certificate's serial number and alternative-name
// addresses, shared by both systems' readers.
#include "http/certificate_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tarlix::http {
namespace {

TEST(CertificateText, WritesASerialWithoutLeadingZeroBytes) {
  using Bytes = std::vector<std::uint8_t>;
  EXPECT_EQ(serial_hex(Bytes{0x00, 0x9A, 0x3F}), "9A3F");  // DER's sign byte goes
  EXPECT_EQ(serial_hex(Bytes{0x01, 0x02}), "0102");
  EXPECT_EQ(serial_hex(Bytes{0x00, 0x00}), "00");
  EXPECT_EQ(serial_hex(Bytes{}), "00");
}

TEST(CertificateText, WritesFourOrSixteenOctetsAsAnAddressAndNothingElse) {
  using Bytes = std::vector<std::uint8_t>;
  EXPECT_EQ(alt_name_address(Bytes{127, 0, 0, 2}), "127.0.0.2");
  EXPECT_EQ(alt_name_address(Bytes{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}),
            "2001:db8::5");
  EXPECT_EQ(alt_name_address(Bytes{10, 0, 0, 0, 255, 0, 0, 0}), std::nullopt);  // with a mask
  EXPECT_EQ(alt_name_address(Bytes{}), std::nullopt);
}

}  // namespace
}  // namespace tarlix::http
