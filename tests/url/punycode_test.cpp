// Punycode in both directions: the sample strings of RFC 3492 (section 7.1),
// the edges of the code point range, and the 32-bit overflow limits, whose
// expected encodings were computed with an independent, unbounded encoder.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "url/punycode.hpp"

namespace tarlix::url::detail {
namespace {

std::u32string widen(std::string_view ascii) { return std::u32string(ascii.begin(), ascii.end()); }

// The encoder writes digits in lower case; the RFC's samples mark some in
// upper case, which decoding ignores.
std::string lower_digits(std::string_view encoded) {
  std::string out(encoded);
  const std::size_t delimiter = out.rfind('-');
  for (std::size_t i = delimiter == std::string::npos ? 0 : delimiter + 1; i < out.size(); ++i) {
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  }
  return out;
}

// Checks that `label` encodes to `encoded` and decodes back.
void expect_round_trip(const std::u32string& label, const std::string& encoded) {
  std::string out;
  ASSERT_TRUE(punycode_encode(label, out));
  EXPECT_EQ(out, encoded);
  std::u32string decoded;
  ASSERT_TRUE(punycode_decode(widen(encoded), decoded));
  EXPECT_EQ(decoded, label);
}

struct Sample {
  std::string_view what;
  std::u32string_view decoded;
  std::string_view encoded;
};

constexpr Sample kRfcSamples[] = {
    {"(A) Arabic (Egyptian)",
     U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631\u0628\u064A\u061F",
     "egbpdaj6bu4bxfgehfvwxn"},
    {"(B) Chinese (simplified)", U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587",
     "ihqwcrb4cv8a8dqg056pqjye"},
    {"(C) Chinese (traditional)", U"\u4ED6\u5011\u7232\u4EC0\u9EBD\u4E0D\u8AAA\u4E2D\u6587",
     "ihqwctvzc91f659drss3x8bo0yb"},
    {"(D) Czech", U"Pro\u010Dprost\u011Bnemluv\u00ED\u010Desky", "Proprostnemluvesky-uyb24dma41a"},
    {"(E) Hebrew",
     U"\u05DC\u05DE\u05D4\u05D4\u05DD\u05E4\u05E9\u05D5\u05D8\u05DC\u05D0\u05DE\u05D3\u05D1\u05E8\u05D9\u05DD\u05E2\u05D1\u05E8\u05D9\u05EA",
     "4dbcagdahymbxekheh6e0a7fei0b"},
    {"(F) Hindi (Devanagari)",
     U"\u092F\u0939\u0932\u094B\u0917\u0939\u093F\u0928\u094D\u0926\u0940\u0915\u094D\u092F\u094B\u0902\u0928\u0939\u0940\u0902\u092C\u094B\u0932\u0938\u0915\u0924\u0947\u0939\u0948\u0902",
     "i1baa7eci9glrd9b2ae1bj0hfcgg6iyaf8o0a1dig0cd"},
    {"(G) Japanese (kanji and hiragana)",
     U"\u306A\u305C\u307F\u3093\u306A\u65E5\u672C\u8A9E\u3092\u8A71\u3057\u3066\u304F\u308C\u306A\u3044\u306E\u304B",
     "n8jok5ay5dzabd5bym9f0cm5685rrjetr6pdxa"},
    {"(H) Korean (Hangul syllables)",
     U"\uC138\uACC4\uC758\uBAA8\uB4E0\uC0AC\uB78C\uB4E4\uC774\uD55C\uAD6D\uC5B4\uB97C\uC774\uD574\uD55C\uB2E4\uBA74\uC5BC\uB9C8\uB098\uC88B\uC744\uAE4C",
     "989aomsvi5e83db1d2a355cv1e0vak1dwrv93d5xbh15a0dt30a5jpsd879ccm6fea98c"},
    {"(I) Russian (Cyrillic)",
     U"\u043F\u043E\u0447\u0435\u043C\u0443\u0436\u0435\u043E\u043D\u0438\u043D\u0435\u0433\u043E\u0432\u043E\u0440\u044F\u0442\u043F\u043E\u0440\u0443\u0441\u0441\u043A\u0438",
     "b1abfaaepdrnnbgefbaDotcwatmq2g4l"},
    {"(J) Spanish", U"Porqu\u00E9nopuedensimplementehablarenEspa\u00F1ol",
     "PorqunopuedensimplementehablarenEspaol-fmd56a"},
    {"(K) Vietnamese", U"T\u1EA1isaoh\u1ECDkh\u00F4ngth\u1EC3ch\u1EC9n\u00F3iti\u1EBFngVi\u1EC7t",
     "TisaohkhngthchnitingVit-kjcr8268qyxafd2f1b9g"},
    {"(L) 3<nen>B<gumi><kinpachi><sensei>", U"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F",
     "3B-ww4c5e180e575a65lsy2b"},
    {"(M) <amuro><namie>-with-SUPER-MONKEYS", U"\u5B89\u5BA4\u5948\u7F8E\u6075-with-SUPER-MONKEYS",
     "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n"},
    {"(N) Hello-Another-Way-<sorezore><no><basho>",
     U"Hello-Another-Way-\u305D\u308C\u305E\u308C\u306E\u5834\u6240",
     "Hello-Another-Way--fc4qua05auwb3674vfr0b"},
    {"(O) <hitotsu><yane><no><shita>2", U"\u3072\u3068\u3064\u5C4B\u6839\u306E\u4E0B2",
     "2-u9tlzr9756bt3uc0v"},
    {"(P) Maji<de>Koi<suru>5<byou><mae>", U"Maji\u3067Koi\u3059\u308B5\u79D2\u524D",
     "MajiKoi5-783gue6qz075azm5e"},
    {"(Q) <pafii>de<runba>", U"\u30D1\u30D5\u30A3\u30FCde\u30EB\u30F3\u30D0", "de-jg4avhby1noc0d"},
    {"(R) <sono><supiido><de>", U"\u305D\u306E\u30B9\u30D4\u30FC\u30C9\u3067", "d9juau41awczczp"},
    {"(S) -> $1.00 <-", U"-> $1.00 <-", "-> $1.00 <--"},
    // The edges of the range of code points.
    {"the last code point", U"\U0010FFFF", "dn32g"},
    {"the code point before the surrogates", U"\uD7FF", "hb9b"},
    {"the code point after the surrogates", U"\uE000", "0y0c"},
    {"nothing at all", U"", ""},
};

TEST(Punycode, TheSampleStringsDecode) {
  for (const Sample& sample : kRfcSamples) {
    std::u32string decoded;
    EXPECT_TRUE(punycode_decode(widen(sample.encoded), decoded)) << sample.what;
    EXPECT_EQ(decoded, sample.decoded) << sample.what;
  }
}

TEST(Punycode, TheSampleStringsEncodeWithLowerCaseDigits) {
  for (const Sample& sample : kRfcSamples) {
    std::string encoded;
    EXPECT_TRUE(punycode_encode(sample.decoded, encoded)) << sample.what;
    EXPECT_EQ(encoded, lower_digits(sample.encoded)) << sample.what;
  }
}

TEST(Punycode, DecodingAppendsToWhatIsThere) {
  std::u32string out = U"x.";
  ASSERT_TRUE(punycode_decode(U"3B-ww4c5e180e575a65lsy2b", out));
  EXPECT_EQ(out, U"x.3\u5E74B\u7D44\u91D1\u516B\u5148\u751F");
}

TEST(Punycode, MalformedInputFailsToDecodeAndLeavesTheOutputAlone) {
  const struct {
    std::string_view what;
    std::u32string_view input;
  } cases[] = {
      {"a character that is no digit", U"abc-d*e"},
      {"a non-ASCII code point before the delimiter", U"\u00E9-tda"},
      {"a number cut off at the end", U"b"},
      {"a leading delimiter with nothing before it, read as a digit", U"-a"},
      {"a value past the last code point", U"en32g"},
      {"a surrogate", U"ib9b"},
      {"digits that never end a number", U"99999999999999999999"},
  };
  for (const auto& c : cases) {
    std::u32string out = U"x.";
    EXPECT_FALSE(punycode_decode(c.input, out)) << c.what;
    EXPECT_EQ(out, U"x.") << c.what;
  }
}

// 300 code points, every third a letter and the others 97 ideographs, many
// repeated: every round encodes several positions far apart. The expected
// encoding comes from an independent encoder.
TEST(Punycode, ALongLabelWithRepeatedCodePointsEncodesAndDecodes) {
  std::u32string label;
  for (char32_t i = 0; i < 300; ++i) label += i % 3 != 0 ? 0x4E00 + (i * 7919) % 97 : U'a' + i % 26;
  const std::string encoded =
      "adgjmpsvybehknqtwzcfiloruxadgjmpsvybehknqtwzcfiloruxadgjmpsvybehknqtwzcfiloruxadgjmpsvybehknqtwz"
      "cfil-s294n6a6f7a7f8aq3e8b3d8b5dr9a0grb1gsb3gtbygtbs4fvbt6fxcyeua4b8gvb9gwbzhwb0hxbv5gzbw7g3c5exa9"
      "b3hyb4hzb6h0b7h1bya6h3bza8h9cvf0a4cwi3bxi4bzi4b0i5b1i6b1a8iud0f2a0d0i8b1i9b3inc4ioc5ipc3a8jzd5f4a"
      "6d5g5a7d6iqc8irc9iscujtc6a8k8dqg7a2e9g8azeujwcwjvcxjwcyjxc9a8kreugnb4e2hob5e7j0c0j1c1j2c2j3cub8kw"
      "e4gwe6gpb6etk3cvk4cwk5cxk6cwb7l3e9g3ephrbzf6k8cyk9czkkd0kldxb6m6eyh6e0hsb4f9kndslodtlmdulndzb5mof2"
      "hof4hub4f3lpd";
  expect_round_trip(label, encoded);
}

// 3854 basic code points and U+10FFFF need a first step of
// (0x10FFFF - 0x80) * 3855 = 4294404465, which fits 32 bits; with one basic
// code point more the step is 4295518448, which does not.
TEST(Punycode, TheLargestStepThatFits32BitsStillEncodesAndDecodes) {
  const std::u32string label = std::u32string(3854, U'a') + U'\U0010FFFF';
  const std::string encoded = std::string(3854, 'a') + "-tp357616a";
  expect_round_trip(label, encoded);
}

TEST(Punycode, AStepBeyond32BitsFailsInBothDirections) {
  std::string out;
  EXPECT_FALSE(punycode_encode(std::u32string(3855, U'a') + U'\U0010FFFF', out));
  std::u32string decoded;
  EXPECT_FALSE(punycode_decode(widen(std::string(3855, 'a') + "-x2266716a"), decoded));
}

}  // namespace
}  // namespace tarlix::url::detail
