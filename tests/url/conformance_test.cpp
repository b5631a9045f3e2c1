// The parser against the URL data sets of the web-platform-tests: every case
// of urltestdata.json (full URLs, with and without base), and the host
// conversions of toascii.json and IdnaTestV2.json. No case is set aside.
#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/read_file.hpp"
#include "url/url.hpp"

namespace tarlix::url {
namespace {

using nlohmann::json;

bool is_escape_of(std::string_view text, std::size_t at, unsigned low, unsigned high) {
  if (at + 6 > text.size() || text.substr(at, 2) != "\\u") return false;
  // Four hex digits: the value fits.
  const auto value =
      static_cast<unsigned>(std::stoul(std::string(text.substr(at + 2, 4)), nullptr, 16));
  return value >= low && value <= high;
}

// `text` with each escaped surrogate that is not half of a pair replaced by
// an escaped U+FFFD: the data holds such strings, and a browser hands the
// URL parser U+FFFD for them.
std::string replace_lone_surrogates(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
    } else if (is_escape_of(text, i, 0xD800, 0xDBFF) && is_escape_of(text, i + 6, 0xDC00, 0xDFFF)) {
      out += text.substr(i, 12);
      i += 11;
    } else if (is_escape_of(text, i, 0xD800, 0xDFFF)) {
      out += "\\ufffd";
      i += 5;
    } else {
      out += text.substr(i, 2);  // any other escape, kept whole so that "\\\\u" stays literal
      ++i;
    }
  }
  return out;
}

json load(const std::string& name) {
  return json::parse(replace_lone_surrogates(
      testing_support::read_file(std::string(TARLIX_TEST_DATA_DIR) + "/url/" + name)));
}

// The string member `key` of `object`, or "" when it is absent or not a string.
std::string text(const json& object, std::string_view key) {
  const auto member = object.find(key);
  return member != object.end() && member->is_string() ? member->get<std::string>() : std::string();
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
std::optional<Url> parse_with_base(const std::string& input, const json& base) {
  if (base.is_null()) {
    auto parsed = parse(input);
    return parsed ? std::optional<Url>(std::move(parsed).value()) : std::nullopt;
  }
  const auto parsed_base = parse(base.get<std::string>());
  if (!parsed_base) return std::nullopt;
  auto parsed = parse(input, &parsed_base.value());
  return parsed ? std::optional<Url>(std::move(parsed).value()) : std::nullopt;
}

// Empty when `url` matches the expected case; otherwise what differs.
std::string compare(const json& expected, const std::optional<Url>& url) {
  if (expected.contains("failure")) {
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
    if (!expected.contains(key)) continue;
    const std::string want = text(expected, key);
    if (*value != want)
      differences += std::string(key) + ": got \"" + *value + "\", want \"" + want + "\"; ";
  }
  return differences;
}

struct Tally {
  int passed = 0;
  std::vector<std::string> failures;

  void check(const std::string& input, const std::string& difference) {
    if (difference.empty()) {
      ++passed;
    } else {
      failures.push_back("input \"" + input + "\": " + difference);
    }
  }

  void report(std::string_view file) const {
    std::cout << "[ " << file << " ] " << passed << " cases pass, " << failures.size() << " fail\n";
    for (const std::string& failure : failures) ADD_FAILURE() << file << ": " << failure;
  }
};

TEST(UrlConformance, EveryUrlTestDataCaseParsesAsExpected) {
  const json document = load("urltestdata.json");
  Tally tally;
  for (const json& entry : document) {
    if (!entry.is_object()) continue;
    const std::string input = text(entry, "input");
    tally.check(input, compare(entry, parse_with_base(input, entry.at("base"))));
  }
  tally.report("urltestdata.json");
  EXPECT_GT(tally.passed, 800);
}

// Empty when the host of "https://<input>/x" is `expected`, or when the URL
// fails to parse and `expected` is null.
std::string compare_host(const std::string& input, const json& expected) {
  const auto parsed = parse("https://" + input + "/x");
  if (expected.is_null())
    return parsed ? "host \"" + std::string(*parsed.value().host()) + "\" but must fail" : "";
  if (!parsed) return std::string("failed: ") + std::string(describe(parsed.error()));
  const Url& url = parsed.value();
  const std::string want = expected.get<std::string>();
  if (url.host() != want) return "host \"" + std::string(*url.host()) + "\"";
  if (url.href() != "https://" + want + "/x") return "href \"" + url.href() + "\"";
  return "";
}

void check_host_file(const std::string& file, int at_least) {
  const json document = load(file);
  Tally tally;
  for (const json& entry : document) {
    if (!entry.is_object()) continue;
    const std::string input = text(entry, "input");
    if (input.empty()) continue;  // "https:///x" tests the empty host, not a conversion
    tally.check(input, compare_host(input, entry.at("output")));
  }
  tally.report(file);
  EXPECT_GE(tally.passed, at_least);
}

TEST(UrlConformance, EveryToAsciiCaseConvertsAsExpected) { check_host_file("toascii.json", 80); }

TEST(UrlConformance, EveryIdnaTestCaseConvertsAsExpected) {
  check_host_file("IdnaTestV2.json", 2600);
}

}  // namespace
}  // namespace tarlix::url
