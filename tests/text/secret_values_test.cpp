// Secrets are masked by value, however the text around them quotes them;
// short ones only where they stand as a URL's password.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>

#include "text/secret_values.hpp"

namespace tarlix::text {
namespace {

TEST(SecretValues, MasksEverySecretWhereverItStands) {
  struct Case {
    const char* what;
    std::initializer_list<std::string_view> secrets;
    std::string_view text;
    std::string_view shown;
  };
  const Case cases[] = {
      {"a password quoted by libcurl, the quote inside it",
       {"pa'SECRET"},
       "Unsupported proxy syntax in 'http://user:pa'SECRET@[::1:3128'",
       "Unsupported proxy syntax in 'http://user:***@[::1:3128'"},
      {"every occurrence", {"hunter2!"}, "hunter2! and hunter2!", "*** and ***"},
      {"outside any URL", {"pa SECRET"}, "bad value <pa SECRET>", "bad value <***>"},
      {"not UTF-8 text around it", {"秘密口令"}, "\xFF秘密口令\xFE", "\xFF***\xFE"},
      {"four bytes is long enough", {"abcd"}, "xabcdx", "x***x"},
      {"a short one as a URL's password",
       {"pw"},
       "http://u:pw@host/ pwd",
       "http://u:***@host/ pwd"},
      {"a short one elsewhere stays", {"pw"}, "pwd: pw", "pwd: pw"},
      {"a short one with a quote, in a URL cut short",
       {"a\"b"},
       "in 'http://u:a\"b@[::1'",
       "in 'http://u:***@[::1'"},
      {"overlapping secrets leave nothing of either", {"abcdef", "defghi"}, "-abcdefghi-", "-***-"},
      {"touching secrets are one mask", {"abcd", "efgh"}, "abcdefgh", "***"},
      {"a secret inside another", {"SECRET", "pa'SECRET"}, "pa'SECRET", "***"},
      {"a secret that overlaps itself", {"aaaa"}, "aaaaaa", "***"},
      {"no secret in the text", {"secret1"}, "nothing here", "nothing here"},
      {"no secrets at all", {}, "http://u:pw@host/", "http://u:pw@host/"},
      {"an empty secret is none", {""}, "text", "text"},
      {"empty text", {"secret1"}, "", ""},
  };
  for (const Case& c : cases) {
    SecretValues secrets;
    for (std::string_view secret : c.secrets) secrets.add(secret);
    EXPECT_EQ(secrets.mask(c.text), c.shown) << c.what;
  }
}

}  // namespace
}  // namespace tarlix::text
