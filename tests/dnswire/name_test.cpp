/*
 * Tests for Name: reading presentation text into wire form with escapes and length limits,
 * printing wire form back as text, case-insensitive equality, ancestry and label access. Wire form
 * here is each label preceded by its length byte, ending with a zero byte for the root. The text
 * and printing tests are table-driven, and the printing cases are also read back so that text()
 * and from_text() must agree. Inputs containing NUL bytes are built with the s suffix so the
 * literal does not stop at the first zero.
 */
#include "dnswire/name.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace tarlix::dnswire {
namespace {

using namespace std::string_literals;

// One from_text case: the text to read and the exact wire bytes expected, or nullopt when reading
// must fail.
struct TextCase {
  const char* what;
  std::string text;
  std::optional<std::string> wire;  // nullopt: not a name
};

// 63 is the largest accepted label length; 61 makes four labels total exactly 255 wire bytes.
const std::string kLabel63(63, 'a');
const std::string kLabel61(61, 'b');

// The 255-byte case adds 4 length bytes, 3 × 63 + 61 label bytes and 1 root byte: 4 + 250 + 1 =
// 255. Adding "b" makes the last label 62 bytes and the total 256, which is rejected.
const TextCase kTextCases[] = {
    {"two labels", "example.com",
     "\x07"
     "example"
     "\x03"
     "com"
     "\0"s},
    {"a final dot changes nothing", "example.com.",
     "\x07"
     "example"
     "\x03"
     "com"
     "\0"s},
    {"the root", ".", "\0"s},
    {"case is kept", "WWW.Example",
     "\x03"
     "WWW"
     "\x07"
     "Example"
     "\0"s},
    {"an escaped dot stays in its label", "a\\.b.com",
     "\x03"
     "a.b"
     "\x03"
     "com"
     "\0"s},
    {"an escaped backslash", "a\\\\b",
     "\x03"
     "a\\b"
     "\0"s},
    {"a decimal escape", "\\065\\000z",
     "\x03"
     "A\0z"
     "\0"s},
    {"a label of 63 bytes", kLabel63, "\x3f" + kLabel63 + "\0"s},
    {"255 bytes in wire form", kLabel63 + "." + kLabel63 + "." + kLabel63 + "." + kLabel61,
     "\x3f" + kLabel63 + "\x3f" + kLabel63 + "\x3f" + kLabel63 + "\x3d" + kLabel61 + "\0"s},
    {"the empty text", "", std::nullopt},
    {"an empty label inside", "a..b", std::nullopt},
    {"an empty first label", ".com", std::nullopt},
    {"two final dots", "com..", std::nullopt},
    {"a label of 64 bytes", kLabel63 + "a", std::nullopt},
    {"256 bytes in wire form", kLabel63 + "." + kLabel63 + "." + kLabel63 + "." + kLabel61 + "b",
     std::nullopt},
    {"a decimal escape above 255", "\\256", std::nullopt},
    {"a decimal escape of two digits", "a\\06", std::nullopt},
    {"a backslash at the end", "com\\", std::nullopt},
};

TEST(NameFromText, ReadsLabelsEscapesAndLimits) {
  for (const TextCase& test : kTextCases) {
    SCOPED_TRACE(test.what);
    const auto name = Name::from_text(test.text);
    // ASSERT ends the whole test at the first case whose success differs, so *test.wire is only
    // read when both sides hold a value.
    ASSERT_EQ(name.has_value(), test.wire.has_value());
    if (name) {
      EXPECT_EQ(name->wire(), *test.wire);
    }
  }
}

struct ShownCase {
  std::string wire;
  std::string text;
};

// Printable ASCII stays as is, except dot and backslash, which are escaped with a backslash; other
// bytes become three decimal digits, e.g. space (32) becomes \032 and newline (10) becomes \010.
TEST(NameText, EscapesEveryByteThatIsNotPrintableAscii) {
  const ShownCase cases[] = {
      {"\0"s, "."},
      {"\x03"
       "www"
       "\x07"
       "Example"
       "\x03"
       "COM"
       "\0"s,
       "www.Example.COM"},
      {"\x03"
       "a.b"
       "\x03"
       "com"
       "\0"s,
       "a\\.b.com"},
      {"\x03"
       "a\\b"
       "\0"s,
       "a\\\\b"},
      {"\x04"
       "a b\n"
       "\0"s,
       "a\\032b\\010"},
      {"\x03"
       "\0\x7f\xff"
       "\0"s,
       "\\000\\127\\255"},
      // UTF-8 bytes, as a server may put them in a label.
      {"\x03"
       "\xe4\xb8\xad"
       "\x02"
       "cn"
       "\0"s,
       "\\228\\184\\173.cn"},
  };
  for (const ShownCase& test : cases) {
    const Name name = Name::from_wire(test.wire);
    EXPECT_EQ(name.text(), test.text);
    // The printed text must read back to the same wire bytes, so every escape text() writes is one
    // from_text accepts.
    const auto again = Name::from_text(test.text);
    ASSERT_TRUE(again.has_value()) << test.text;
    EXPECT_EQ(again->wire(), test.wire) << test.text;
  }
}

// value() throws if the text is not a name, failing the test instead of comparing an empty result.
Name name(const char* text) { return Name::from_text(text).value(); }

// The \091 versus \123 case catches folding that adds 32 to any byte, since 91 + 32 = 123.
TEST(Name, ComparesLabelsWithoutRegardToAsciiCase) {
  EXPECT_EQ(name("WWW.Example.COM"), name("www.example.com"));
  // Same bytes but different label splits must differ, so comparison goes label by label rather
  // than over the joined bytes.
  EXPECT_FALSE(name("a.b") == name("ab"));
  EXPECT_FALSE(name("example.com") == name("example.co"));
  // Only A-Z fold: the byte after Z and the one after z differ.
  EXPECT_FALSE(name("\\091") == name("\\123"));
}

TEST(Name, IsWithinItsAncestorsOnLabelBoundariesOnly) {
  struct Case {
    const char* name;
    const char* zone;
    bool within;
  };
  // A name is within itself, and every name is within the root. "badexample.com" ends in the same
  // bytes as example.com but not on a whole label. An escaped dot stays inside its label, so
  // "a\.example.com" has only the ancestors com and the root.
  const Case cases[] = {
      {"www.example.com", "example.com", true},
      {"www.example.com", "EXAMPLE.com", true},
      {"www.example.com", "com", true},
      {"www.example.com", ".", true},
      {"example.com", "example.com", true},
      {".", ".", true},
      {"badexample.com", "example.com", false},
      {"example.com", "www.example.com", false},
      {"com", "net", false},
      {".", "com", false},
      // The first label is "a.example".
      {"a\\.example.com", "example.com", false},
      {"a\\.example.com", "com", true},
      {"a.b\\.com", "com", false},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(name(test.name).is_within(name(test.zone)), test.within)
        << test.name << " within " << test.zone;
  }
}

TEST(Name, GivesItsLabelsAndParent) {
  const Name www = name("www.Example.com");
  // Labels come leftmost first and keep their case as written.
  EXPECT_EQ(www.labels(), (std::vector<std::string_view>{"www", "Example", "com"}));
  EXPECT_EQ(www.label_count(), 3u);
  EXPECT_EQ(www.parent().text(), "Example.com");
  // Three labels, so three parent() calls reach the root.
  EXPECT_TRUE(www.parent().parent().parent().is_root());
  // The parent of the root stays the root rather than failing.
  EXPECT_TRUE(Name().parent().is_root());
  EXPECT_EQ(Name().label_count(), 0u);
}

}  // namespace
}  // namespace tarlix::dnswire
