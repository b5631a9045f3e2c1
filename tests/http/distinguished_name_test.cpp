// Distinguished names written as RFC 4514 text from their attributes; the
// expected texts are the examples of RFC 4514 section 4 and what the
// openssl tool prints.
#include "http/distinguished_name.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarlix::http {
namespace {

NameAttribute text(const char* oid, std::string value) { return {oid, std::move(value), false}; }

constexpr const char* kCn = "2.5.4.3";
constexpr const char* kOu = "2.5.4.11";
constexpr const char* kDc = "0.9.2342.19200300.100.1.25";
constexpr const char* kUid = "0.9.2342.19200300.100.1.1";

TEST(DistinguishedName, WritesTheExamplesOfRfc4514) {
  struct Case {
    std::vector<RelativeName> rdns;  // as encoded: least specific first
    const char* expected;
  };
  const Case cases[] = {
      {{{text(kDc, "net")}, {text(kDc, "example")}, {text(kUid, "jsmith")}},
       "UID=jsmith,DC=example,DC=net"},
      // A multi-valued RDN; its attributes come out last first.
      {{{text(kDc, "net")}, {text(kDc, "example")}, {text(kCn, "J.  Smith"), text(kOu, "Sales")}},
       "OU=Sales+CN=J.  Smith,DC=example,DC=net"},
      {{{text(kDc, "net")}, {text(kDc, "example")}, {text(kCn, "James \"Jim\" Smith, III")}},
       "CN=James \\\"Jim\\\" Smith\\, III,DC=example,DC=net"},
      // RFC 4514 writes the carriage return as \0d; hex pairs are
      // case-insensitive, and this form is OpenSSL's.
      {{{text(kDc, "net")}, {text(kDc, "example")}, {text(kCn, "Before\rAfter")}},
       "CN=Before\\0DAfter,DC=example,DC=net"},
      // A type without a name: the value as #hex of its DER.
      {{{text(kDc, "com")}, {text(kDc, "example")}, {{"1.3.6.1.4.1.1466.0", "\x04\x02Hi", true}}},
       "1.3.6.1.4.1.1466.0=#04024869,DC=example,DC=com"},
      // RFC 4514 may escape non-ASCII bytes (CN=Lu\C4\8Di\C4\87); they stay
      // UTF-8 here, as the openssl tool prints them with -esc_msb off.
      {{{text(kCn, "Lu\xC4\x8Di\xC4\x87")}}, "CN=Lu\xC4\x8Di\xC4\x87"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_distinguished_name(c.rdns), c.expected);
  }
}

TEST(DistinguishedName, EscapesSpecialCharactersWhereRfc4514RequiresIt) {
  using namespace std::string_literals;
  struct Case {
    std::string value;
    const char* expected;
  };
  const Case cases[] = {
      {"#self signed ", "CN=\\#self signed\\ "},  // "#" and a blank lead, a blank ends
      {"a#b c", "CN=a#b c"},                      // inside, neither is special
      {" ", "CN=\\ "},
      {"", "CN="},
      {"x=y", "CN=x=y"},
      {"<a>;b+c\\d", "CN=\\<a\\>\\;b\\+c\\\\d"},
      {"nul\0bell\adel\x7F"s, "CN=nul\\00bell\\07del\\7F"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_distinguished_name({{text(kCn, c.value)}}), c.expected) << c.expected;
  }
}

TEST(DistinguishedName, NamesTheCommonTypesAsOpensslDoes) {
  // `openssl x509 -subject` writes these type names.
  const std::vector<RelativeName> rdns{{text("2.5.4.6", "NZ")},
                                       {text("2.5.4.8", "Otago")},
                                       {text("2.5.4.7", "Dunedin")},
                                       {text("2.5.4.10", "Example")},
                                       {text("1.2.840.113549.1.9.1", "a@example.test")}};
  EXPECT_EQ(format_distinguished_name(rdns),
            "emailAddress=a@example.test,O=Example,L=Dunedin,ST=Otago,C=NZ");
  EXPECT_EQ(format_distinguished_name({}), "");
  EXPECT_EQ(attribute_short_name("1.2.3.4"), std::nullopt);
}

}  // namespace
}  // namespace tarlix::http
