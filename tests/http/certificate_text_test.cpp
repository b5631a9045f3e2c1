// The text forms of a certificate's serial number and alternative-name
// addresses, shared by both systems' readers.
#include "http/certificate_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tarlix::http {
namespace {

TEST(CertificateText, ASerialReadsTheSameFromASignAndMagnitudeAndFromItsDerContent) {
  using Bytes = std::vector<std::uint8_t>;
  // Each serial as OpenSSL holds it (sign, magnitude), as CryptoAPI holds
  // it (the DER content, two's complement), and as `openssl x509 -serial`
  // writes it.
  struct Case {
    bool negative;
    Bytes magnitude;
    Bytes content;
    const char* text;
  };
  const Case cases[] = {
      {false, {0x9A, 0x3F}, {0x00, 0x9A, 0x3F}, "9A3F"},  // DER's sign byte goes
      {false, {0x01, 0x02}, {0x01, 0x02}, "0102"},
      {false, {}, {0x00}, "00"},
      {false, {}, {}, "00"},
      {true, {0x0A}, {0xF6}, "-0A"},
      {true, {0x80}, {0x80}, "-80"},
      {true, {0x81}, {0xFF, 0x7F}, "-81"},
      {true, {0x01, 0x00}, {0xFF, 0x00}, "-0100"},
      {true, {0x01}, {0xFF}, "-01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(serial_text(c.negative, c.magnitude), c.text);
    EXPECT_EQ(serial_text_of_integer(c.content), c.text);
  }
  EXPECT_EQ(serial_text(true, Bytes{0x00}), "00");  // zero has no sign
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
