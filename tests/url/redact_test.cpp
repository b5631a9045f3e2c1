// Passwords never show when a URL is displayed, typed or parsed.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "url/redact.hpp"
#include "url/url.hpp"

namespace tarlix::url {
namespace {

TEST(MaskTypedPassword, MasksThePasswordTheParserWouldRead) {
  const std::pair<std::string_view, std::string_view> table[] = {
      {"https://user:secret@example.com/", "https://user:***@example.com/"},
      {"https://:secret@example.com/", "https://:***@example.com/"},
      {"https://u:p:q@x@example.com/p", "https://u:***@example.com/p"},
      {"HTTPS:\\\\u:pw@host\\path", "HTTPS:\\\\u:***@host\\path"},
      {"http:u:pw@host", "http:u:***@host"},
      {"https://u:pw@host#frag@x", "https://u:***@host#frag@x"},
      {"  https://u:pw@host/  ", "  https://u:***@host/  "},
      {"sc://u:pw@host/", "sc://u:***@host/"},
      {"file://u:pw@host/", "file://u:***@host/"},
      {"//u:pw@host/", "//u:***@host/"},
      // Texts that do not parse keep their secret too.
      {"http://u:pw@exa mple.com/", "http://u:***@exa mple.com/"},
      {"http://u:pw@example.com:99999/", "http://u:***@example.com:99999/"},
      {"http://u:pw@[::1/", "http://u:***@[::1/"},
  };
  for (const auto& [typed, shown] : table) EXPECT_EQ(mask_typed_password(typed), shown) << typed;
}

TEST(MaskTypedPassword, LeavesTextWithoutAPasswordAsTyped) {
  const std::string_view table[] = {
      "",
      "   ",
      "https://www.example.com/",
      "https://user@example.com/",
      "https://user:@example.com/",
      "https://example.com/path?u:pw@x",
      "https://example.com/@:x",
      "https://example.com?a:b@c",
      "mailto:u:pw@example.com",
      "sc:/u:pw@host",
      "example.com:8080",
      "/u:pw@host",
      "HTTP://Example.COM/%zz",
      "http://例子.测试/",
  };
  for (std::string_view typed : table) EXPECT_EQ(mask_typed_password(typed), typed) << typed;
}

TEST(MaskTypedPassword, SkipsTabsAndLineBreaksAsTheParserDoes) {
  EXPECT_EQ(mask_typed_password("ht\ttps://u:p\tw@h/"), "ht\ttps://u:***@h/");
  EXPECT_EQ(mask_typed_password("\x01 http://u:p\nw@h/ \x02"), "\x01 http://u:***@h/ \x02");
}

TEST(MaskPasswordsInText, MasksEveryUrlInAMessage) {
  const std::pair<std::string_view, std::string_view> table[] = {
      {"Unsupported proxy syntax in 'http://u:secret@[bad'",
       "Unsupported proxy syntax in 'http://u:***@[bad'"},
      {"from https://a:b@x.test/p to socks5h://c:d@y.test:1080",
       "from https://a:***@x.test/p to socks5h://c:***@y.test:1080"},
      {"<http://u:p@h/>\"https://v:q@i/\"", "<http://u:***@h/>\"https://v:***@i/\""},
      {"no URL here: user:pass@host", "no URL here: user:pass@host"},
      {"://u:p@h and 1://u:p@h", "://u:p@h and 1://u:p@h"},  // no scheme before the slashes
      {"http://plain.test/a:b@c then http://u:p@h", "http://plain.test/a:b@c then http://u:***@h"},
      {"", ""},
  };
  for (const auto& [message, shown] : table) EXPECT_EQ(mask_passwords_in_text(message), shown);
}

TEST(MaskedHref, MasksAParsedPasswordAndKeepsTheUserName) {
  const std::pair<std::string_view, std::string_view> table[] = {
      {"https://user:p%40ss@example.com:8443/a?b#c", "https://user:***@example.com:8443/a?b#c"},
      {"https://user@example.com/", "https://user@example.com/"},
      {"https://:pw@example.com/", "https://:***@example.com/"},
      {"https://example.com/a:b@c", "https://example.com/a:b@c"},
  };
  for (const auto& [input, shown] : table) {
    const auto parsed = parse(input);
    ASSERT_TRUE(parsed.ok()) << input;
    EXPECT_EQ(masked_href(parsed.value()), shown);
  }
}

TEST(PasswordForms, GivesThePasswordAsWrittenDecodedAndEncoded) {
  struct Case {
    const char* what;
    std::string_view text;
    std::set<std::string> forms;
  };
  const Case cases[] = {
      {"a quote in a proxy setting that does not parse",
       "http://user:pa'SECRET@[::1:3128",
       {"pa'SECRET", "pa%27SECRET"}},
      {"a double quote the parser encodes",
       "http://u:pa\"SECRET@127.0.0.1:9/",
       {"pa\"SECRET", "pa%22SECRET"}},
      {"written encoded", "http://u:pa%3CSECRET@host/", {"pa%3CSECRET", "pa<SECRET"}},
      {"encoded in two ways", "http://u:a'b=c@host/", {"a'b=c", "a'b%3Dc", "a%27b%3Dc"}},
      {"a blank in an unknown scheme's setting",
       "foo://user:pa SECRET@127.0.0.1:3128",
       {"pa SECRET", "pa%20SECRET"}},
      {"a slash in the password of a setting that does not parse",
       "http://user:pa/ss@host:1",
       {"pa/ss", "pa%2Fss"}},
      {"the last @ ends it", "http://u:p@ss@host/", {"p@ss", "p%40ss"}},
      {"tabs the parser drops", "http://u:p\tw1@h/", {"p\tw1", "pw1", "p%09w1"}},
      {"non-ASCII", "http://u:密码@h/", {"密码", "%E5%AF%86%E7%A0%81"}},
      {"no password", "http://user@host/", {}},
      {"an empty password", "http://user:@host/", {}},
      {"an @ in the path is no password", "http://host/p?a:b@c", {}},
      {"an address without a scheme has no password", "mailto:someone@example.com", {}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> forms = password_forms(c.text);
    EXPECT_EQ(std::set<std::string>(forms.begin(), forms.end()), c.forms) << c.what;
  }
}

}  // namespace
}  // namespace tarlix::url
