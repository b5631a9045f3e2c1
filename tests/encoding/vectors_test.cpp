// Whole files in each multi-byte encoding against their reference
// decoding, decoded at once and in chunks of odd sizes. The files hold
// every pointer of their index, including the ones without an entry, one
// character to a line.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "encoding/encoding.hpp"
#include "test_support.hpp"

namespace tarlix::encoding {
namespace {

using testing::read_data_file;

struct Vector {
  const char* file;
  Encoding encoding;
};

// The first line at which two texts differ, for a readable failure.
std::string first_difference(const std::string& got, const std::string& want) {
  std::istringstream a(got);
  std::istringstream b(want);
  std::string line_a;
  std::string line_b;
  for (int line = 1;; ++line) {
    const bool more_a = static_cast<bool>(std::getline(a, line_a));
    const bool more_b = static_cast<bool>(std::getline(b, line_b));
    if (!more_a && !more_b) return "no line differs";
    if (line_a != line_b || more_a != more_b) {
      return "line " + std::to_string(line) + ": got [" + testing::hex(line_a) + "] want [" +
             testing::hex(line_b) + "]";
    }
  }
}

TEST(EncodingVectors, WholeFilesDecodeToTheirReference) {
  const Vector vectors[] = {
      {"big5", Encoding::Big5},
      {"euc_kr", Encoding::EucKr},
      {"gb18030", Encoding::Gb18030},
      {"gb18030", Encoding::Gbk},
      {"iso_2022_jp", Encoding::Iso2022Jp},
      {"jis0208", Encoding::EucJp},
      {"jis0212", Encoding::EucJp},
      {"shift_jis", Encoding::ShiftJis},
  };
  for (const auto& [file, encoding] : vectors) {
    const std::string input = read_data_file(std::string("vectors/") + file + "_in.txt");
    const std::string reference = read_data_file(std::string("vectors/") + file + "_in_ref.txt");
    const std::string decoded = decode(input, encoding);
    EXPECT_TRUE(decoded == reference)
        << file << " as " << name(encoding) << ": " << first_difference(decoded, reference);
    // Chunk sizes that cut characters at every offset in turn, empty
    // chunks included.
    for (const std::vector<std::size_t>& sizes :
         {std::vector<std::size_t>{1}, {3, 0, 5, 2}, {4093}}) {
      EXPECT_TRUE(testing::decode_in_chunks(input, encoding, sizes) == reference)
          << file << " as " << name(encoding) << " in chunks of " << sizes[0];
    }
    std::cout << file << "_in.txt as " << name(encoding) << ": " << input.size() << " bytes -> "
              << decoded.size() << " bytes of UTF-8\n";
  }
}

}  // namespace
}  // namespace tarlix::encoding
