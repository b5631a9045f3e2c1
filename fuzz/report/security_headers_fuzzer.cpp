// libFuzzer target for the readers of the security headers' values: the
// Content-Security-Policy parser, the Structured Field checks, the
// Set-Cookie reader, the comma-list splitter, and the assessment of a
// whole response (where the Strict-Transport-Security and X-Frame-Options
// readers run). Besides the sanitizers' checks, each promise of the
// headers: views point into the value, directive names are lower case and
// unique within a policy, a field browsers ignore gives no cookie, all eight
// headers are assessed in order, a reason is given exactly when a value
// falls short; and each reader's work grows linearly with the value.
//
// Input: the first byte picks the reader (and, for the assessment, whether
// the response came over https); the rest is the value. For the assessment
// each line of the value is one field, its first byte picking the name.
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "../support/work.hpp"
#include "report/content_security_policy.hpp"
#include "report/header_values.hpp"
#include "report/security_headers.hpp"
#include "report/set_cookie.hpp"
#include "report/structured_field.hpp"

namespace {

using tarlix::fuzz::require;
using tarlix::fuzz::require_linear;
using namespace tarlix::report;

constexpr std::array<std::string_view, 9> kFieldNames = {
    "Strict-Transport-Security",
    "Content-Security-Policy",
    "X-Content-Type-Options",
    "X-Frame-Options",
    "Referrer-Policy",
    "Permissions-Policy",
    "Cross-Origin-Opener-Policy",
    "Cross-Origin-Resource-Policy",
    "Set-Cookie",
};

// An empty view may point anywhere: nothing is read through it.
bool inside(std::string_view part, std::string_view whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool trimmed(std::string_view text) {
  return text.empty() || (!is_blank(text.front()) && !is_blank(text.back()));
}

void check_policies(std::string_view value) {
  const auto policies = parse_content_security_policy(value);
  for (const CspPolicy& policy : policies) {
    require(!policy.empty());
    std::set<std::string> names;
    for (const CspDirective& directive : policy) {
      require(!directive.name.empty());
      for (const char c : directive.name) require(!(c >= 'A' && c <= 'Z'));
      require(names.insert(directive.name).second);
      require(find_directive(policy, directive.name) == &directive);
      for (const std::string_view source : directive.sources) {
        require(!source.empty() && inside(source, value));
        require(source.find_first_of(" \t\n\f\r;") == std::string_view::npos);
      }
    }
  }
}

void check_structured(std::string_view value) {
  (void)is_structured_dictionary(value);
  if (const auto token = structured_item_token(value)) {
    require(!token->empty() && inside(*token, value));
    // A token alone is an Item whose bare item is that token.
    require(structured_item_token(*token) == *token);
  }
}

void check_cookie(std::string_view field) {
  const auto cookie = parse_set_cookie(field);
  bool control = false;
  for (const char c : field) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) control = true;
  }
  if (control) require(!cookie);
  if (!cookie) return;
  require(inside(cookie->name, field) && trimmed(cookie->name));
  require(cookie->name.find_first_of(";=") == std::string_view::npos);
  if (cookie->same_site) require(inside(*cookie->same_site, field) && trimmed(*cookie->same_site));
}

void check_list(std::string_view value) {
  const auto items = split_list(value);
  require(!items.empty());
  const char* after = value.data();
  for (const std::string_view item : items) {
    require(inside(item, value) && trimmed(item));
    if (item.empty()) continue;
    require(item.data() >= after);  // in order, without overlap
    after = item.data() + item.size();
  }
}

tarlix::HeaderMap fields_of(std::string_view text) {
  tarlix::HeaderMap headers;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty()) continue;
    const auto name = kFieldNames[static_cast<unsigned char>(line.front()) % kFieldNames.size()];
    headers.append(std::string(name), std::string(line.substr(1)));
  }
  return headers;
}

void check_assessment(std::string_view text, bool https) {
  const tarlix::HeaderMap headers = fields_of(text);
  const SecurityHeaders assessed = assess_security_headers(headers, https);
  require(assessed.headers.size() == 8);
  for (std::size_t i = 0; i < 8; ++i) {
    const HeaderAssessment& header = assessed.headers[i];
    require(header.name == kFieldNames[i]);
    const auto combined = combined_value(headers, header.name);
    require(header.value == combined);
    if (header.present()) require(header.assessment != Assessment::Missing);
    require(header.reason.empty() == (header.assessment == Assessment::Good));
  }
  require(assessed.cookies.size() <= headers.values("Set-Cookie").size());
  for (const CookieAssessment& cookie : assessed.cookies) {
    require(cookie.assessment != Assessment::Missing);
    require(cookie.reason.empty() == (cookie.assessment == Assessment::Good));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t reader = data[0];
  const std::string_view value(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (reader % 5) {
    case 0:
      check_policies(value);
      require_linear(value, [](std::string_view v) { (void)parse_content_security_policy(v); });
      break;
    case 1:
      check_structured(value);
      require_linear(value, [](std::string_view v) { (void)is_structured_dictionary(v); });
      require_linear(value, [](std::string_view v) { (void)structured_item_token(v); });
      break;
    case 2:
      check_cookie(value);
      require_linear(value, [](std::string_view v) { (void)parse_set_cookie(v); });
      break;
    case 3:
      check_list(value);
      require_linear(value, [](std::string_view v) { (void)split_list(v); });
      break;
    default: {
      const bool https = (reader & 0x80) != 0;
      check_assessment(value, https);
      // Linear in the number of fields, and in the value of one field.
      require_linear(value, [https](std::string_view v) {
        (void)assess_security_headers(fields_of(v), https);
      });
      const std::string_view line = value.substr(0, value.find('\n'));
      if (line.empty()) break;
      const std::string name(
          kFieldNames[static_cast<unsigned char>(line.front()) % kFieldNames.size()]);
      require_linear(line.substr(1), [&](std::string_view v) {
        tarlix::HeaderMap headers;
        headers.append(name, std::string(v));
        (void)assess_security_headers(headers, https);
      });
      break;
    }
  }
  return 0;
}
