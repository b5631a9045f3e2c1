// What the WinHTTP transport makes of WinHTTP's answers: the text of an
// error code, the head back in bytes, the Location as received, and the
// body length the head announces. Expected texts and UTF-8 bytes are
// written out by hand.
#include "http/winhttp_response.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarlix::http {
namespace {

namespace flag = winhttp_certificate_flag;

TEST(WinHttpErrorText, NamesWhatFailedWhereAndTheCode) {
  struct Case {
    const char* what;
    std::uint32_t code;
    std::uint32_t flags;
    const char* where;
    const char* text;
  };
  const Case cases[] = {
      {"no connection", 12029, 0, "127.0.0.1 port 443",
       "could not connect to 127.0.0.1 port 443 (WinHTTP error 12029)"},
      {"a proxy's name", 12007, 0, "the proxy p.test:3128",
       "could not resolve the name of the proxy p.test:3128 (WinHTTP error 12007)"},
      {"reset", 12030, 0, "a.test port 80",
       "the connection to a.test port 80 was reset or closed (WinHTTP error 12030)"},
      {"not HTTP/1.1", 12152, 0, "a.test port 80",
       "the response from a.test port 80 is not HTTP/1.1, or the connection closed early "
       "(WinHTTP error 12152)"},
      {"Wine's failed handshake; its flags are not listed", 12157, flag::kInvalidCa,
       "a.test port 443",
       "the TLS handshake with a.test port 443 failed: its certificate was not accepted, or no "
       "TLS version or cipher is shared (WinHTTP error 12157)"},
      {"a client certificate", 12044, 0, "a.test port 443",
       "a.test port 443 asks for a client certificate (WinHTTP error 12044)"},
      {"WinHTTP's own time-out", 12002, 0, "a.test port 80",
       "WinHTTP timed out waiting for a.test port 80 (WinHTTP error 12002)"},
      {"a code without a text of its own", 12345, flag::kRevoked, "a.test port 80",
       "the exchange with a.test port 80 failed (WinHTTP error 12345)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(winhttp_error_text(c.code, c.flags, c.where), c.text);
  }
}

TEST(WinHttpErrorText, ACertificateCodeListsEachProblemInTheOrderOfItsMeaning) {
  struct Case {
    const char* what;
    std::uint32_t code;
    std::uint32_t flags;
    const char* text;
  };
  const Case cases[] = {
      {"no flags", 12175, 0,
       "the certificate of a.test port 443 was not accepted (WinHTTP error 12175)"},
      {"one flag", 12045, flag::kInvalidCa,
       "the certificate of a.test port 443 was not accepted: it was issued by an authority that "
       "is not trusted (WinHTTP error 12045)"},
      {"two flags, the higher bit named first", 12175, flag::kDateInvalid | flag::kNameInvalid,
       "the certificate of a.test port 443 was not accepted: it does not name the host; it has "
       "expired or is not yet valid (WinHTTP error 12175)"},
      {"every flag", 12169,
       flag::kRevocationFailed | flag::kInvalidCertificate | flag::kRevoked | flag::kInvalidCa |
           flag::kNameInvalid | flag::kDateInvalid | flag::kWrongUsage |
           flag::kSecurityChannelError,
       "the certificate of a.test port 443 was not accepted: it was issued by an authority that "
       "is not trusted; it does not name the host; it has expired or is not yet valid; it has "
       "been revoked; its revocation could not be checked; it is not meant for a server; it is "
       "not valid; the secure channel failed (WinHTTP error 12169)"},
      {"an unknown bit is not named", 12037, 0x00010000u | flag::kDateInvalid,
       "the certificate of a.test port 443 was not accepted: it has expired or is not yet valid "
       "(WinHTTP error 12037)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(winhttp_error_text(c.code, c.flags, "a.test port 443"), c.text);
  }
  for (std::uint32_t code : {12175u, 12045u, 12038u, 12037u, 12170u, 12169u}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(winhttp_error_text(code, flag::kRevoked, "h"),
              "the certificate of h was not accepted: it has been revoked (WinHTTP error " +
                  std::to_string(code) + ")");
  }
}

TEST(HeadBytes, GivesEachLatin1UnitItsByteAndAnyOtherUnitItsUtf8) {
  struct Case {
    const char* what;
    std::u16string head;
    std::string bytes;
  };
  const Case cases[] = {
      {"ASCII", u"HTTP/1.1 200 OK\r\nA: b\r\n\r\n", "HTTP/1.1 200 OK\r\nA: b\r\n\r\n"},
      {"bytes 80 to FF, one unit each", u"L: \u00E9\u0080\u00FF", "L: \xE9\x80\xFF"},
      {"a NUL is a byte like any other", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {"two bytes of UTF-8", u"\u0100\u07FF", "\xC4\x80\xDF\xBF"},
      {"three bytes of UTF-8", u"\u0800\u4E2D\uFFFD", "\xE0\xA0\x80\xE4\xB8\xAD\xEF\xBF\xBD"},
      {"each surrogate alone, paired or not, is U+FFFD", u"\xD83D\xDE00|\xDC00",
       "\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD"},
      {"empty", u"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(head_bytes(c.head), c.bytes);
  }
}

using Fields = std::vector<std::pair<std::string, std::string>>;

ResponseHead head_with(std::uint16_t status, const Fields& fields) {
  ResponseHead head;
  head.status_code = status;
  for (const auto& [name, value] : fields) head.headers.append(name, value);
  return head;
}

TEST(WithLocation, ReplacesTheFirstLocationAloneAndKeepsTheOrder) {
  struct Case {
    const char* what;
    Fields fields;
    const char* location;
    Fields expected;
  };
  const Case cases[] = {
      {"the first of two, in any letter case",
       {{"A", "1"}, {"location", "/old"}, {"B", "2"}, {"Location", "/second"}},
       "/caf\xC3\xA9",
       {{"A", "1"}, {"location", "/caf\xC3\xA9"}, {"B", "2"}, {"Location", "/second"}}},
      {"HTTP whitespace trimmed from its ends",
       {{"Location", "x"}},
       " \t/a b\t ",
       {{"Location", "/a b"}}},
      {"no Location", {{"A", "1"}}, "/new", {{"A", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ResponseHead head = with_location(head_with(302, c.fields), c.location);
    EXPECT_EQ(head.status_code, 302);
    EXPECT_EQ(head.headers.fields(), c.expected);
  }
}

TEST(AnnouncedLength, IsContentLengthWhenABodyFollowsAndItIsDigitsAlone) {
  constexpr auto none = std::nullopt;
  struct Case {
    const char* what;
    Method method;
    std::uint16_t status;
    Fields fields;
    std::optional<std::uint64_t> length;
  };
  const Case cases[] = {
      {"a GET's 200", Method::Get, 200, {{"Content-Length", "1234"}}, 1234},
      {"zero", Method::Get, 404, {{"content-length", "0"}}, 0},
      {"19 digits",
       Method::Get,
       200,
       {{"Content-Length", "9999999999999999999"}},
       9999999999999999999u},
      {"20 digits", Method::Get, 200, {{"Content-Length", "00000000000000000001"}}, none},
      {"a HEAD has no body", Method::Head, 200, {{"Content-Length", "10"}}, none},
      {"1xx", Method::Get, 101, {{"Content-Length", "10"}}, none},
      {"204", Method::Get, 204, {{"Content-Length", "10"}}, none},
      {"304", Method::Get, 304, {{"Content-Length", "10"}}, none},
      {"205 has one", Method::Get, 205, {{"Content-Length", "10"}}, 10},
      {"chunked",
       Method::Get,
       200,
       {{"Transfer-Encoding", "chunked"}, {"Content-Length", "10"}},
       none},
      {"absent", Method::Get, 200, {}, none},
      {"empty", Method::Get, 200, {{"Content-Length", ""}}, none},
      {"a sign", Method::Get, 200, {{"Content-Length", "+10"}}, none},
      {"a list", Method::Get, 200, {{"Content-Length", "10, 10"}}, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(announced_length(head_with(c.status, c.fields), c.method), c.length);
  }
}

}  // namespace
}  // namespace tarlix::http
