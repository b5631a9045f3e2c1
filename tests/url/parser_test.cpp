// The parser's public interface: failure kinds, the components of parsed
// URLs, resolution against a base, and input limits. The text of each failure
// is checked where a user meets it: in the refusal of the URL argument and in
// the reason a redirect is not followed.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.hpp"

#if defined(__unix__)
#include <sys/mman.h>
#endif

namespace tarlix::url {
namespace {

struct FailureCase {
  std::string_view input;
  ParseError error;
};

TEST(UrlParse, NamesTheReasonWhenATextIsNoUrl) {
  const FailureCase table[] = {
      {"", ParseError::RelativeUrlWithoutBase},
      {"   ", ParseError::RelativeUrlWithoutBase},
      {"www.example.com", ParseError::RelativeUrlWithoutBase},
      {"/path/only", ParseError::RelativeUrlWithoutBase},
      {"1http://example.com/", ParseError::RelativeUrlWithoutBase},
      {"http://", ParseError::EmptyHost},
      {"https://?query", ParseError::EmptyHost},
      {"http://user:pass@/", ParseError::EmptyHost},
      {"http://:80/", ParseError::EmptyHost},
      {"http://\xC2\xAD/", ParseError::EmptyHost},  // U+00AD is ignored, nothing is left
      {"http://exa mple.com/", ParseError::InvalidDomainCharacter},
      {"http://exa<mple.com/", ParseError::InvalidDomainCharacter},
      {"http://exa%mple.com/", ParseError::InvalidDomainCharacter},
      {"http://exa%25mple.com/", ParseError::InvalidDomainCharacter},
      {"http://exa%00mple.com/", ParseError::InvalidDomainCharacter},
      {"http://a^b/", ParseError::InvalidDomainCharacter},
      {"sc://a b/", ParseError::InvalidHostCharacter},
      {"http://\xEF\xBF\xBD.com/", ParseError::InvalidInternationalDomainName},
      {"http://a\xE2\x80\x8D"
       "b.com/",
       ParseError::InvalidInternationalDomainName},
      {"http://xn--tešla.com/", ParseError::InvalidInternationalDomainName},
      {"http://example.com:65536/", ParseError::InvalidPort},
      {"http://example.com:99999999999999999999/", ParseError::InvalidPort},
      {"http://example.com:8o/", ParseError::InvalidPort},
      {"http://example.com:-1/", ParseError::InvalidPort},
      {"http://example.com: 80/", ParseError::InvalidPort},
      {"http://1.2.3.256/", ParseError::InvalidIpv4Address},
      {"http://256.1.1.1/", ParseError::InvalidIpv4Address},
      {"http://1.2.3.4.5/", ParseError::InvalidIpv4Address},
      {"http://4294967296/", ParseError::InvalidIpv4Address},
      {"http://0x100000000/", ParseError::InvalidIpv4Address},
      {"http://1.2.3.09/", ParseError::InvalidIpv4Address},
      {"http://example.1/", ParseError::InvalidIpv4Address},
      {"http://[::1/", ParseError::InvalidIpv6Address},
      {"http://[::1]]/", ParseError::InvalidIpv6Address},
      {"http://[1:2:3]/", ParseError::InvalidIpv6Address},
      {"http://[1::2::3]/", ParseError::InvalidIpv6Address},
      {"http://[::1.2.3.256]/", ParseError::InvalidIpv6Address},
      {"http://[example.com]/", ParseError::InvalidIpv6Address},
      {"http://[]/", ParseError::InvalidIpv6Address},
  };
  for (const auto& [input, error] : table) {
    const ParseResult parsed = parse(input);
    ASSERT_FALSE(parsed.ok()) << input << " parsed as " << parsed.value().href();
    EXPECT_EQ(parsed.error(), error) << input << ": " << describe(parsed.error());
  }
}

struct Components {
  std::string_view input;
  std::string_view href;
  std::string_view scheme;
  std::string_view username;
  std::string_view password;
  std::optional<std::string_view> host;
  HostKind host_kind;
  std::optional<std::uint16_t> port;
  std::string_view path;
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
  bool cannot_be_a_base;
};

TEST(UrlParse, SplitsAUrlIntoItsNormalizedComponents) {
  using K = HostKind;
  const Components table[] = {
      {"HTTPS://User:Pa%20ss@WWW.Example.COM:443/a/./b/../c?q=1#top",
       "https://User:Pa%20ss@www.example.com/a/c?q=1#top", "https", "User", "Pa%20ss",
       "www.example.com", K::Domain, std::nullopt, "/a/c", "q=1", "top", false},
      {"  http://example.com  ", "http://example.com/", "http", "", "", "example.com", K::Domain,
       std::nullopt, "/", std::nullopt, std::nullopt, false},
      {"ht\ttp://exa\nmple.com/p\r", "http://example.com/p", "http", "", "", "example.com",
       K::Domain, std::nullopt, "/p", std::nullopt, std::nullopt, false},
      {"http://example.com:8080?#", "http://example.com:8080/?#", "http", "", "", "example.com",
       K::Domain, 8080, "/", "", "", false},
      {"http://example.com:00080/", "http://example.com/", "http", "", "", "example.com", K::Domain,
       std::nullopt, "/", std::nullopt, std::nullopt, false},
      {"https://example.com:80/", "https://example.com:80/", "https", "", "", "example.com",
       K::Domain, 80, "/", std::nullopt, std::nullopt, false},
      {"http://bücher.de/straße?ä#ö", "http://xn--bcher-kva.de/stra%C3%9Fe?%C3%A4#%C3%B6", "http",
       "", "", "xn--bcher-kva.de", K::Domain, std::nullopt, "/stra%C3%9Fe", "%C3%A4", "%C3%B6",
       false},
      {"http://\xE4\xBE\x8B\xE5\xAD\x90.\xE6\xB5\x8B\xE8\xAF\x95/",
       "http://xn--fsqu00a.xn--0zwm56d/", "http", "", "", "xn--fsqu00a.xn--0zwm56d", K::Domain,
       std::nullopt, "/", std::nullopt, std::nullopt, false},
      {"http://127.1/", "http://127.0.0.1/", "http", "", "", "127.0.0.1", K::Ipv4, std::nullopt,
       "/", std::nullopt, std::nullopt, false},
      {"http://0x7F.0.0.0x1:81", "http://127.0.0.1:81/", "http", "", "", "127.0.0.1", K::Ipv4, 81,
       "/", std::nullopt, std::nullopt, false},
      {"http://[0:0:0:0:0:0:0:1]/", "http://[::1]/", "http", "", "", "[::1]", K::Ipv6, std::nullopt,
       "/", std::nullopt, std::nullopt, false},
      {"http://[1:0:1:0:0:1:0:0]/", "http://[1:0:1::1:0:0]/", "http", "", "", "[1:0:1::1:0:0]",
       K::Ipv6, std::nullopt, "/", std::nullopt, std::nullopt, false},
      {"http://[::FFFF:192.168.0.1]:8443/", "http://[::ffff:c0a8:1]:8443/", "http", "", "",
       "[::ffff:c0a8:1]", K::Ipv6, 8443, "/", std::nullopt, std::nullopt, false},
      {"file:///C|/dir/../x.txt", "file:///C:/x.txt", "file", "", "", "", K::Empty, std::nullopt,
       "/C:/x.txt", std::nullopt, std::nullopt, false},
      {"file://LOCALHOST/etc", "file:///etc", "file", "", "", "", K::Empty, std::nullopt, "/etc",
       std::nullopt, std::nullopt, false},
      {"mailto:Someone@Example.com?subject=Hi There",
       "mailto:Someone@Example.com?subject=Hi%20There", "mailto", "", "", std::nullopt, K::None,
       std::nullopt, "Someone@Example.com", "subject=Hi%20There", std::nullopt, true},
      {"sc://H%41st:1/p q", "sc://H%41st:1/p%20q", "sc", "", "", "H%41st", K::Opaque, 1, "/p%20q",
       std::nullopt, std::nullopt, false},
      {"sc:/.//p", "sc:/.//p", "sc", "", "", std::nullopt, K::None, std::nullopt, "//p",
       std::nullopt, std::nullopt, false},
      {"http://a@b@c/", "http://a%40b@c/", "http", "a%40b", "", "c", K::Domain, std::nullopt, "/",
       std::nullopt, std::nullopt, false},
  };
  for (const Components& want : table) {
    SCOPED_TRACE(want.input);
    const ParseResult parsed = parse(want.input);
    ASSERT_TRUE(parsed.ok()) << describe(parsed.error());
    const Url& url = parsed.value();
    EXPECT_EQ(url.href(), want.href);
    EXPECT_EQ(url.scheme(), want.scheme);
    EXPECT_EQ(url.username(), want.username);
    EXPECT_EQ(url.password(), want.password);
    EXPECT_EQ(url.host(), want.host);
    EXPECT_EQ(url.host_kind(), want.host_kind);
    EXPECT_EQ(url.port(), want.port);
    EXPECT_EQ(url.path(), want.path);
    EXPECT_EQ(url.query(), want.query);
    EXPECT_EQ(url.fragment(), want.fragment);
    EXPECT_EQ(url.cannot_be_a_base(), want.cannot_be_a_base);
  }
}

TEST(UrlParse, KeepsTheAddressOfAnIpHost) {
  const auto v4 = parse("http://192.168.0.1/");
  ASSERT_TRUE(v4.ok());
  EXPECT_EQ(v4.value().ipv4(), 0xC0A80001u);
  EXPECT_EQ(v4.value().ipv6(), std::nullopt);

  const auto v6 = parse("http://[2001:db8::ff00:42:8329]/");
  ASSERT_TRUE(v6.ok());
  const std::array<std::uint16_t, 8> pieces{0x2001, 0xdb8, 0, 0, 0, 0xff00, 0x42, 0x8329};
  EXPECT_EQ(v6.value().ipv6(), pieces);
  EXPECT_EQ(v6.value().ipv4(), std::nullopt);
}

TEST(UrlParse, NamesTheHostToConnectToWithoutTheBracketsOfAnIpv6Address) {
  struct Case {
    std::string_view input;
    std::optional<std::string_view> host;
    std::optional<std::string_view> network_host;
  };
  const Case table[] = {
      {"http://[::1]:8080/", "[::1]", "::1"},
      {"https://[2001:DB8:0:0:0:0:0:1]/", "[2001:db8::1]", "2001:db8::1"},
      {"sc://[::ffff:1.2.3.4]/", "[::ffff:102:304]", "::ffff:102:304"},
      {"http://Example.COM./", "example.com.", "example.com."},
      {"http://10.1/", "10.0.0.1", "10.0.0.1"},
      {"sc://opaque%5B/", "opaque%5B", "opaque%5B"},
      {"file:///tmp/x", "", ""},
      {"mailto:x@a.test", std::nullopt, std::nullopt},
  };
  for (const Case& c : table) {
    const auto parsed = parse(c.input);
    ASSERT_TRUE(parsed.ok()) << c.input;
    EXPECT_EQ(parsed.value().host(), c.host) << c.input;
    EXPECT_EQ(parsed.value().network_host(), c.network_host) << c.input;
  }
}

TEST(UrlParse, FallsBackToTheSchemesDefaultPort) {
  const std::pair<std::string_view, std::optional<std::uint16_t>> table[] = {
      {"http://h/", 80}, {"https://h/", 443},         {"https://h:8443/", 8443}, {"ws://h/", 80},
      {"ftp://h/", 21},  {"file:///x", std::nullopt}, {"sc://h/", std::nullopt}, {"sc://h:7/", 7},
  };
  for (const auto& [input, port] : table) {
    const auto parsed = parse(input);
    ASSERT_TRUE(parsed.ok()) << input;
    EXPECT_EQ(parsed.value().port_or_default(), port) << input;
  }
}

TEST(UrlParse, ResolvesRelativeReferencesAgainstABase) {
  const auto base = parse("https://user:pw@example.com:8443/dir/page.html?old#frag");
  ASSERT_TRUE(base.ok());
  const std::pair<std::string_view, std::string_view> table[] = {
      {"other.html", "https://user:pw@example.com:8443/dir/other.html"},
      {"../up", "https://user:pw@example.com:8443/up"},
      {"/root", "https://user:pw@example.com:8443/root"},
      {"?new", "https://user:pw@example.com:8443/dir/page.html?new"},
      {"#there", "https://user:pw@example.com:8443/dir/page.html?old#there"},
      {"", "https://user:pw@example.com:8443/dir/page.html?old"},
      {"//cdn.example.net/x", "https://cdn.example.net/x"},
      {"\\\\cdn.example.net\\x", "https://cdn.example.net/x"},
      {"http://elsewhere.org", "http://elsewhere.org/"},
      {"https:next", "https://user:pw@example.com:8443/dir/next"},
  };
  for (const auto& [input, href] : table) {
    const auto parsed = parse(input, &base.value());
    ASSERT_TRUE(parsed.ok()) << input;
    EXPECT_EQ(parsed.value().href(), href) << input;
  }
}

TEST(UrlParse, RefusesRelativeReferencesAgainstAnOpaqueBase) {
  const auto base = parse("mailto:someone@example.com");
  ASSERT_TRUE(base.ok());
  const auto relative = parse("other", &base.value());
  ASSERT_FALSE(relative.ok());
  EXPECT_EQ(relative.error(), ParseError::RelativeUrlWithOpaqueBase);

  const auto fragment = parse("#top", &base.value());
  ASSERT_TRUE(fragment.ok());
  EXPECT_EQ(fragment.value().href(), "mailto:someone@example.com#top");
}

TEST(UrlParse, ReadsIllFormedUtf8AsReplacementCharacters) {
  const auto in_path = parse(
      "http://example.com/a\xFF\xC3"
      "b/\xED\xA0\x80");
  ASSERT_TRUE(in_path.ok());
  EXPECT_EQ(in_path.value().path(), "/a%EF%BF%BD%EF%BF%BDb/%EF%BF%BD%EF%BF%BD%EF%BF%BD");

  const auto in_host = parse("http://exa\xFFmple.com/");
  ASSERT_FALSE(in_host.ok());
  EXPECT_EQ(in_host.error(), ParseError::InvalidInternationalDomainName);

  const auto escaped_in_host = parse("http://exa%FFmple.com/");
  ASSERT_FALSE(escaped_in_host.ok());
  EXPECT_EQ(escaped_in_host.error(), ParseError::InvalidInternationalDomainName);
}

TEST(UrlParse, KeepsControlCharactersInsideTheUrlEncoded) {
  const auto parsed =
      parse(std::string_view("http://h/a\x01"
                             "b?c\x7f"
                             "d#e\0f",
                             20));
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.value().href(), "http://h/a%01b?c%7Fd#e%00f");
}

TEST(UrlParse, HandlesAMegabyteLongInput) {
  const std::string long_path = "http://example.com/" + std::string(1 << 20, 'a');
  const auto parsed = parse(long_path);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.value().href(), long_path);

  const std::string long_host = "http://" + std::string(1 << 20, 'b') + ".com/";
  const auto host = parse(long_host);
  ASSERT_TRUE(host.ok());
  EXPECT_EQ(host.value().host()->size(), (1u << 20) + 4);

  const std::string many_at_signs = "http://" + std::string(1 << 20, '@') + "h/";
  const auto credentials = parse(many_at_signs);
  ASSERT_TRUE(credentials.ok());
  EXPECT_EQ(credentials.value().username().size(), 3u * ((1u << 20) - 1));
}

#if defined(__unix__)
TEST(UrlParse, RefusesAnInputOfMoreThanFourGigabytes) {
  // Address space only: the parser refuses the length before reading a byte.
  const std::size_t size = (std::size_t{1} << 32) + 1;
  void* pages = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (pages == MAP_FAILED) GTEST_SKIP() << "cannot reserve 4 GB of address space";
  const auto parsed = parse(std::string_view(static_cast<const char*>(pages), size));
  munmap(pages, size);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error(), ParseError::InputTooLong);
  EXPECT_EQ(describe(parsed.error()), "URLs more than 4 GB are not supported");
}
#endif

TEST(UrlParse, ReadsItsOwnSerializationBackUnchanged) {
  const std::string_view inputs[] = {
      "HTTP://EXAMPLE.COM:80/a/%2e%2E/b?c d#e f",
      "web+demo:/.//not-a-host/",
      "sc://%C3%A9/\xC3\xA9?\xC3\xA9#\xC3\xA9",
      "file://host/C:/x",
      "data:text/plain,a  ?b",
      "http://[::ffff:1.2.3.4]/",
      "https://xn--a.example/",
  };
  for (std::string_view input : inputs) {
    const auto first = parse(input);
    ASSERT_TRUE(first.ok()) << input;
    const auto second = parse(first.value().href());
    ASSERT_TRUE(second.ok()) << first.value().href();
    EXPECT_EQ(second.value().href(), first.value().href());
  }
}

}  // namespace
}  // namespace tarlix::url
