#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "encoding/encoding.hpp"
#include "test_support.hpp"

namespace tarlix::encoding {
namespace {

using testing::read_data_file;

struct LabelledEncoding {
  std::string name;
  std::vector<std::string> labels;
};

// The encodings of encodings.json. The file is a list of groups holding
// {"labels": [...], "name": "..."} objects; reading its string literals in
// order is enough to recover them.
std::vector<LabelledEncoding> read_label_table() {
  const std::string json = read_data_file("encodings.json");
  std::vector<std::string> strings;
  for (std::size_t pos = json.find('"'); pos != std::string::npos; pos = json.find('"', pos + 1)) {
    const std::size_t end = json.find('"', pos + 1);
    std::string literal = json.substr(pos + 1, end - pos - 1);
    if (literal.find('\\') != std::string::npos) throw std::runtime_error("unexpected escape");
    strings.push_back(std::move(literal));
    pos = end;
  }
  std::vector<LabelledEncoding> table;
  for (std::size_t i = 0; i < strings.size(); ++i) {
    if (strings[i] != "labels") continue;
    LabelledEncoding entry;
    for (++i; strings[i] != "name"; ++i) entry.labels.push_back(strings[i]);
    entry.name = strings[++i];
    table.push_back(std::move(entry));
  }
  return table;
}

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

TEST(EncodingLabels, EveryLabelNamesItsEncodingInAnyCaseAndPadding) {
  const auto table = read_label_table();
  ASSERT_EQ(table.size(), 40u);
  std::size_t labels = 0;
  for (const auto& entry : table) {
    for (const auto& label : entry.labels) {
      for (const std::string& form : {label, upper(label), " \t" + label + "\n\f\r "}) {
        const auto found = encoding_for_label(form);
        ASSERT_TRUE(found.has_value()) << "label '" << form << "'";
        EXPECT_EQ(name(*found), entry.name) << "label '" << form << "'";
      }
      ++labels;
    }
  }
  std::cout << "checked " << labels << " labels of " << table.size() << " encodings\n";
}

TEST(EncodingLabels, LabelsAreMatchedExactlyAfterTrimming) {
  const char* const unknown[] = {
      "",
      " \t ",
      "utf-9",
      "utf 8",              // inner whitespace is not trimmed
      "utf-8\v",            // vertical tab is not ASCII whitespace
      "utf-8\xC2\xA0",      // nor is a no-break space
      "\xE2\x84\xAAoi8-r",  // KELVIN SIGN does not fold to 'k'
      "x-mac-cyrillic-and-then-some-more",
      "latin",
      "gb2312 x",
  };
  for (const char* label : unknown) {
    EXPECT_EQ(encoding_for_label(label), std::nullopt) << testing::hex(label);
  }
  EXPECT_EQ(encoding_for_label(std::string_view("utf-8\0", 6)), std::nullopt) << "embedded NUL";
}

}  // namespace
}  // namespace tarlix::encoding
