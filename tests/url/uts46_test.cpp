// ToASCII against Unicode's own test file, IdnaTestV2.txt: every line, with
// the flags the URL parser uses. Unlike IdnaTestV2.json this includes the
// lines that break the bidi rule, and it calls ToASCII itself, so the ASCII
// "xn--" labels that the URL parser passes through untouched are decoded and
// checked here.
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/read_file.hpp"
#include "support/utf8_text.hpp"
#include "url/idna.hpp"
#include "url/unicode_data.hpp"

namespace tarlix::url::detail {
namespace {

using testing_support::utf8;

std::string read_test_file() {
  return testing_support::read_file(std::string(TARLIX_TEST_DATA_DIR) + "/url/IdnaTestV2.txt");
}

std::string trim(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return "";
  return std::string(text.substr(begin, text.find_last_not_of(" \t") - begin + 1));
}

// A column with its \uXXXX and \x{XXXX} escapes resolved; "" stands for the
// empty string.
std::string unescape(const std::string& column) {
  if (column == "\"\"") return "";
  std::string out;
  for (std::size_t i = 0; i < column.size(); ++i) {
    if (column.compare(i, 2, "\\u") == 0) {
      out += utf8(static_cast<char32_t>(std::stoul(column.substr(i + 2, 4), nullptr, 16)));
      i += 5;
    } else if (column.compare(i, 3, "\\x{") == 0) {
      const std::size_t close = column.find('}', i);
      out +=
          utf8(static_cast<char32_t>(std::stoul(column.substr(i + 3, close - i - 3), nullptr, 16)));
      i = close;
    } else {
      out += column[i];
    }
  }
  return out;
}

// The status codes of a column such as "[B5, B6]" that the URL parser's
// flags do not turn off: CheckHyphens (V2, V3), UseSTD3ASCIIRules (U1) and
// VerifyDnsLength (A4_1, A4_2) are off.
std::set<std::string> effective_codes(const std::string& column) {
  static const std::set<std::string> kIgnored = {"V2", "V3", "U1", "A4_1", "A4_2"};
  std::set<std::string> codes;
  std::string code;
  for (char c : column + ",") {
    if (c == ',' || c == ']') {
      if (!code.empty() && !kIgnored.contains(code)) codes.insert(code);
      code.clear();
    } else if (c != '[' && c != ' ') {
      code += c;
    }
  }
  return codes;
}

struct TestLine {
  int number;
  std::string source;
  std::string to_ascii;  // the expected result when `codes` is empty
  std::set<std::string> codes;
};

std::vector<TestLine> read_test_lines() {
  std::vector<TestLine> lines;
  std::istringstream text(read_test_file());
  std::string line;
  for (int number = 1; std::getline(text, line); ++number) {
    const std::string data = trim(line.substr(0, line.find('#')));
    if (data.empty()) continue;
    std::vector<std::string> columns;
    std::istringstream fields(data);
    for (std::string field; std::getline(fields, field, ';');) columns.push_back(trim(field));
    columns.resize(7);
    // Blank columns inherit: toUnicode from the source, toAsciiN from
    // toUnicode, toAsciiNStatus from toUnicodeStatus.
    const std::string source = unescape(columns[0]);
    const std::string to_unicode = columns[1].empty() ? source : unescape(columns[1]);
    const std::string to_ascii = columns[3].empty() ? to_unicode : unescape(columns[3]);
    const std::string& status = columns[4].empty() ? columns[2] : columns[4];
    lines.push_back({number, source, to_ascii, effective_codes(status)});
  }
  return lines;
}

TEST(Uts46ToAscii, EveryLineOfTheUnicodeTestFileConvertsAsExpected) {
  const std::vector<TestLine> lines = read_test_lines();
  int rejected = 0;
  for (const TestLine& line : lines) {
    std::string ascii;
    const bool ok = uts46_to_ascii(line.source, ascii);
    if (line.codes.empty()) {
      EXPECT_TRUE(ok) << "line " << line.number << " is rejected";
      if (ok) {
        EXPECT_EQ(ascii, line.to_ascii) << "line " << line.number;
      }
    } else {
      ++rejected;
      EXPECT_FALSE(ok) << "line " << line.number << " gives \"" << ascii << "\" but must fail ("
                       << *line.codes.begin() << ")";
    }
  }
  std::cout << "[ IdnaTestV2.txt ] " << lines.size() << " lines, " << rejected << " to reject\n";
  EXPECT_EQ(lines.size(), 6391u);
}

TEST(Uts46ToAscii, TablesAreOfTheUnicodeVersionOfTheTestFile) {
  const std::string text = read_test_file();
  const std::size_t at = text.find("# Version: ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(trim(text.substr(at + 11, text.find('\n', at) - at - 11)), unicode_version());
}

}  // namespace
}  // namespace tarlix::url::detail
