// The parser against the URL data sets of the web-platform-tests: every case
// of urltestdata.json (full URLs, with and without base), and the host
// conversions of toascii.json and IdnaTestV2.json.
#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json.hpp"
#include "url/url.hpp"

namespace tarlix::url {
namespace {

using testing::Json;

// Cases whose expected results rest on Unicode data newer than that of the
// installed ICU 72 (Unicode 15.0); they are not compared.
struct KnownDifference {
  std::string_view file;
  std::string_view input;
  std::string_view reason;
};

constexpr std::string_view kAssignedLater = "holds a code point first assigned after Unicode 15.0";
constexpr std::string_view kCapitalSharpS =
    "U+1E9E maps to \"ss\" in the Unicode 15.0 IDNA mapping table, to U+00DF in later tables";
constexpr std::string_view kIgnorableNow =
    "holds a default-ignorable code point that the Unicode 15.0 IDNA mapping table disallows "
    "and later tables ignore";
constexpr std::string_view kCapitalMappedNow =
    "holds U+04C0, U+2132 or U+2183, which the Unicode 15.0 IDNA mapping table disallows and "
    "later tables map to a small letter";
constexpr std::string_view kCompatibilityIdeographMappedNow =
    "holds a CJK compatibility ideograph that the Unicode 15.0 IDNA mapping table disallows "
    "and later tables map";
constexpr std::string_view kGeorgianCapitalMappedNow =
    "holds a Georgian capital letter (U+10A0..U+10C5), which the Unicode 15.0 IDNA mapping "
    "table disallows and later tables map to its small letter";

constexpr std::array<KnownDifference, 81> kUnicodeVersionDifferences{{
    {"toascii.json", "look\u180Eout.net", kIgnorableNow},
    {"toascii.json", "look\u206Bout.net", kIgnorableNow},
    {"toascii.json", "\u04C0.com", kCapitalMappedNow},
    {"toascii.json", "\U0002F868.com", kCompatibilityIdeographMappedNow},
    {"toascii.json", "\u2183.com", kCapitalMappedNow},
    {"toascii.json", "\u1E9E.com", kCapitalSharpS},
    {"toascii.json", "\u1E9E.foo.com", kCapitalSharpS},
    {"IdnaTestV2.json", "FA\u1E9E.de", kCapitalSharpS},
    {"IdnaTestV2.json", "FA\u1E9E.DE", kCapitalSharpS},
    {"IdnaTestV2.json", "\uF951\U0002F868\U0002F874\U0002F91F\U0002F95F\U0002F9BF", kCompatibilityIdeographMappedNow},
    {"IdnaTestV2.json", "=\u0338\u1899>\u0338.\u1109\u1169\u11BE-\u1874\u10A0", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u2260\u1899\u226F.\uC1A3-\u1874\u10A0", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\U0001E925\U000E016E\uFF0E\u1844\u10AE", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\U0001E925\U000E016E.\u1844\u10AE", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\U0001E903\U000E016E.\u1844\u10AE", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\U0001E903.\u1844\u10AE", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\U0001E903\U000E016E\uFF0E\u1844\u10AE", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\U0001E925.\u1844\u10AE", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u00DF\uFF61\U000102F3\u10AC\u0FB8", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u00DF\u3002\U000102F3\u10AC\u0FB8", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "SS\u3002\U000102F3\u10AC\u0FB8", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "Ss\u3002\U000102F3\u10AC\u0FB8", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "SS.\U000102F3\u10AC\u0FB8", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "Ss.\U000102F3\u10AC\u0FB8", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "SS\uFF61\U000102F3\u10AC\u0FB8", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "Ss\uFF61\U000102F3\u10AC\u0FB8", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u10BA\U000102F8\U000E0104\u3002\U0001D7DD\uD7F6\u103A", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u10BA\U000102F8\U000E0104\u30025\uD7F6\u103A", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u10BA\U000102F8.5\uD7F6\u103A", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\uA846\u3002\u2183\u0FB5\uB1AE-", kCapitalMappedNow},
    {"IdnaTestV2.json", "\uA846\u3002\u2183\u0FB5\u1102\u116A\u11C1-", kCapitalMappedNow},
    {"IdnaTestV2.json", "\u2132\u17D2.=\u0338", kCapitalMappedNow},
    {"IdnaTestV2.json", "\u2132\u17D2.\u2260", kCapitalMappedNow},
    {"IdnaTestV2.json", "\uA9D0\u04C0\u1BAA\u08F6\uFF0E\uB235", kCapitalMappedNow},
    {"IdnaTestV2.json", "\uA9D0\u04C0\u1BAA\u08F6\uFF0E\u1102\u116F\u11BC", kCapitalMappedNow},
    {"IdnaTestV2.json", "\uA9D0\u04C0\u1BAA\u08F6.\uB235", kCapitalMappedNow},
    {"IdnaTestV2.json", "\uA9D0\u04C0\u1BAA\u08F6.\u1102\u116F\u11BC", kCapitalMappedNow},
    {"IdnaTestV2.json", "\u3002\u3002\u10A3\u226F", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u3002\u3002\u10A3>\u0338", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u06B9\uFF0E\u1873\u115F", kIgnorableNow},
    {"IdnaTestV2.json", "\u06B9.\u1873\u115F", kIgnorableNow},
    {"IdnaTestV2.json", "SS\uAAF6\u18A5.\u22B6\u10C1\u10B6", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "Ss\uAAF6\u18A5.\u22B6\u10C1\u2D16", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u10BA.\u03A3", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u10BA.\u03C2", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u10BA.\u03C3", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u10A1\u755D.<\u0338", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u10A1\u755D.\u226E", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\U0001F57C\uFF0E\uFFA0", kIgnorableNow},
    {"IdnaTestV2.json", "\U0001F57C.\u1160", kIgnorableNow},
    {"IdnaTestV2.json", "\u03C2\u10C5\u3002\u075A", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u03A3\u10C5\u3002\u075A", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u03A3\u10C5.\u075A", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\U00010A57.\u10A9\u10B5", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\U00010A57.\u10A9\u2D15", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\U0003293120.\u97F3.\uA8661.", kAssignedLater},
    {"IdnaTestV2.json", "\u10B5\u3002\u06F0\u226E\u00DF\u0745", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u10B5\u3002\u06F0<\u0338\u00DF\u0745", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u10B5\u3002\u06F0\u226ESS\u0745", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u10B5\u3002\u06F0<\u0338SS\u0745", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u10B5\u3002\u06F0\u226ESs\u0745", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u10B5\u3002\u06F0<\u0338Ss\u0745", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u10B5.\u06F0<\u0338SS\u0745", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u10B5.\u06F0\u226ESS\u0745", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u10B5.\u06F0\u226ESs\u0745", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u10B5.\u06F0<\u0338Ss\u0745", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\U00032B9A9\uA369\u17D3.ss", kAssignedLater},
    {"IdnaTestV2.json", "\U00032B9A9\uA369\u17D3.SS", kAssignedLater},
    {"IdnaTestV2.json", "\u10B6\u0366.", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u08BB.\u10A3\U0001E012", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u650C\uABED.\u1896-\u10B8", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\U0001F0B4\u10AB.\u226E", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\U0001F0B4\u10AB.<\u0338", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\U0001D175\u30029\U0001E008\u4B3A1.", kIgnorableNow},
    {"IdnaTestV2.json", "\u17B4.\uCB87-", kIgnorableNow},
    {"IdnaTestV2.json", "\u17B4.\u110D\u1170\u11AE-", kIgnorableNow},
    {"IdnaTestV2.json", "\u10C1\u10B16\u0318\u3002\u00DF\u1B03", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u10C1\u10B16\u0318\u3002SS\u1B03", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u10C1\u2D116\u0318\u3002Ss\u1B03", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u10C1\u10B16\u0318.SS\u1B03", kGeorgianCapitalMappedNow},
    {"IdnaTestV2.json", "\u10C1\u2D116\u0318.Ss\u1B03", kGeorgianCapitalMappedNow},
}};

const KnownDifference* known_difference(std::string_view file, std::string_view input) {
  for (const KnownDifference& known : kUnicodeVersionDifferences) {
    if (known.file == file && known.input == input) return &known;
  }
  return nullptr;
}

Json load(const std::string& name) {
  return testing::parse_json(testing::read_file(std::string(TARLIX_TEST_DATA_DIR) + "/url/" + name));
}

std::string text(const Json& object, std::string_view key) {
  const Json* member = object.find(key);
  return member != nullptr && member->is_string() ? member->string : std::string();
}

// The URL's fields as the URL class of a browser shows them.
struct Fields {
  std::string href, protocol, username, password, host, hostname, port, pathname, search, hash;
};

Fields fields_of(const Url& url) {
  Fields f;
  f.href = url.href();
  f.protocol = std::string(url.scheme()) + ":";
  f.username = url.username();
  f.password = url.password();
  f.hostname = std::string(url.host().value_or(""));
  f.port = url.port() ? std::to_string(*url.port()) : "";
  f.host = f.port.empty() ? f.hostname : f.hostname + ":" + f.port;
  f.pathname = url.path();
  const std::string_view query = url.query().value_or("");
  f.search = query.empty() ? "" : "?" + std::string(query);
  const std::string_view fragment = url.fragment().value_or("");
  f.hash = fragment.empty() ? "" : "#" + std::string(fragment);
  return f;
}

// Parses `input` against `base` (itself parsed first, when given); a base
// that does not parse makes the whole parse fail.
std::optional<Url> parse_with_base(const std::string& input, const Json& base) {
  if (base.is_null()) {
    auto parsed = parse(input);
    return parsed ? std::optional<Url>(std::move(parsed).value()) : std::nullopt;
  }
  const auto parsed_base = parse(base.string);
  if (!parsed_base) return std::nullopt;
  auto parsed = parse(input, &parsed_base.value());
  return parsed ? std::optional<Url>(std::move(parsed).value()) : std::nullopt;
}

// Empty when `url` matches the expected case; otherwise what differs.
std::string compare(const Json& expected, const std::optional<Url>& url) {
  if (expected.find("failure") != nullptr) {
    return url ? "parsed as " + url->href() + " but must fail" : "";
  }
  if (!url) return "failed to parse";
  const Fields actual = fields_of(*url);
  const std::pair<std::string_view, const std::string*> checks[] = {
      {"href", &actual.href},         {"protocol", &actual.protocol},
      {"username", &actual.username}, {"password", &actual.password},
      {"host", &actual.host},         {"hostname", &actual.hostname},
      {"port", &actual.port},         {"pathname", &actual.pathname},
      {"search", &actual.search},     {"hash", &actual.hash},
  };
  std::string differences;
  for (const auto& [key, value] : checks) {
    if (expected.find(key) == nullptr) continue;
    const std::string want = text(expected, key);
    if (*value != want) differences += std::string(key) + ": got \"" + *value + "\", want \"" + want + "\"; ";
  }
  return differences;
}

struct Tally {
  int passed = 0;
  int known = 0;
  std::vector<std::string> failures;

  void report(std::string_view file) const {
    std::cout << "[ " << file << " ] " << passed << " cases pass, " << known
              << " set aside for the Unicode version, " << failures.size() << " fail\n";
  }
};

void check_case(Tally& tally, std::string_view file, const std::string& input,
                const std::string& difference) {
  if (known_difference(file, input) != nullptr) {
    ++tally.known;
  } else if (difference.empty()) {
    ++tally.passed;
  } else {
    tally.failures.push_back("input \"" + input + "\": " + difference);
  }
}

void expect_no_failures(const Tally& tally) {
  for (const std::string& failure : tally.failures) ADD_FAILURE() << failure;
}

TEST(UrlConformance, EveryUrlTestDataCaseParsesAsSpecified) {
  const Json document = load("urltestdata.json");
  Tally tally;
  for (const Json& entry : document.array) {
    if (!entry.is_object()) continue;
    const std::string input = text(entry, "input");
    check_case(tally, "urltestdata.json", input,
               compare(entry, parse_with_base(input, *entry.find("base"))));
  }
  tally.report("urltestdata.json");
  EXPECT_GT(tally.passed, 800);
  expect_no_failures(tally);
}

// Empty when the host of "https://<input>/x" is `expected`, or when the URL
// fails to parse and `expected` is null.
std::string compare_host(const std::string& input, const Json& expected) {
  const auto parsed = parse("https://" + input + "/x");
  if (expected.is_null()) return parsed ? "host \"" + std::string(*parsed.value().host()) + "\" but must fail" : "";
  if (!parsed) return std::string("failed: ") + std::string(describe(parsed.error()));
  const Url& url = parsed.value();
  if (url.host() != expected.string) return "host \"" + std::string(*url.host()) + "\"";
  if (url.href() != "https://" + expected.string + "/x") return "href \"" + url.href() + "\"";
  return "";
}

void check_host_file(const std::string& file) {
  const Json document = load(file);
  Tally tally;
  for (const Json& entry : document.array) {
    if (!entry.is_object()) continue;
    const std::string input = text(entry, "input");
    if (input.empty()) continue;  // "https:///x" tests the empty host, not a conversion
    check_case(tally, file, input, compare_host(input, *entry.find("output")));
  }
  tally.report(file);
  EXPECT_GT(tally.passed, 0);
  expect_no_failures(tally);
}

TEST(UrlConformance, EveryToAsciiCaseConvertsAsSpecified) { check_host_file("toascii.json"); }

TEST(UrlConformance, EveryIdnaTestCaseConvertsAsSpecified) { check_host_file("IdnaTestV2.json"); }

TEST(UrlConformance, EveryKnownDifferenceNamesAnExistingCase) {
  for (const KnownDifference& known : kUnicodeVersionDifferences) {
    const Json document = load(std::string(known.file));
    bool found = false;
    for (const Json& entry : document.array) {
      found = found || (entry.is_object() && text(entry, "input") == known.input);
    }
    EXPECT_TRUE(found) << known.file << ": " << known.input;
  }
}

}  // namespace
}  // namespace tarlix::url
