#include "report/content_security_policy.hpp"

#include "report/header_values.hpp"
#include "report/name_set.hpp"
#include "text/ascii.hpp"

namespace tarlix::report {
namespace {

CspPolicy parse_policy(std::string_view serialized) {
  CspPolicy policy;
  NameSet names;  // views into `serialized`
  text::for_each_item(serialized, ';', text::kAsciiWhitespace, [&](std::string_view token) {
    if (token.empty() || !text::is_ascii(token)) return;
    const std::size_t name_end = text::find_first_in(token, 0, text::kAsciiWhitespace);
    if (!names.insert(token.substr(0, name_end))) return;  // a repeated directive is ignored
    CspDirective directive{text::ascii_lowercase(token.substr(0, name_end)), {}};
    for (std::size_t pos = name_end; pos < token.size();) {
      if (text::kAsciiWhitespace.contains(token[pos])) {
        ++pos;
        continue;
      }
      const std::size_t end = text::find_first_in(token, pos, text::kAsciiWhitespace);
      directive.sources.push_back(token.substr(pos, end - pos));
      pos = end;
    }
    policy.push_back(std::move(directive));
  });
  return policy;
}

}  // namespace

std::vector<CspPolicy> parse_content_security_policy(std::string_view value) {
  std::vector<CspPolicy> policies;
  for (const std::string_view item : split_list(value)) {
    CspPolicy policy = parse_policy(item);
    if (!policy.empty()) policies.push_back(std::move(policy));
  }
  return policies;
}

const CspDirective* find_directive(const CspPolicy& policy, std::string_view name) {
  for (const CspDirective& directive : policy) {
    if (directive.name == name) return &directive;
  }
  return nullptr;
}

}  // namespace tarlix::report
