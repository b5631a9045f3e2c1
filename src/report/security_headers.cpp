#include "report/security_headers.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "report/content_security_policy.hpp"
#include "report/header_values.hpp"
#include "report/name_set.hpp"
#include "report/set_cookie.hpp"
#include "report/structured_field.hpp"
#include "text/ascii.hpp"
#include "text/http_syntax.hpp"
#include "text/utf8.hpp"

namespace tarlix::report {
namespace {

// 180 days: the shortest Strict-Transport-Security max-age that counts.
constexpr std::uint64_t kMinHstsMaxAge = 180 * 86400;

struct Judgement {
  Assessment assessment;
  std::string reason;
};

Judgement good() { return {Assessment::Good, {}}; }
Judgement weak(std::string reason) { return {Assessment::Weak, std::move(reason)}; }
Judgement missing(std::string reason) { return {Assessment::Missing, std::move(reason)}; }

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text::ascii_iequals(text.substr(0, prefix.size()), prefix);
}

bool contains_ignoring_case(std::string_view text, std::string_view part) {
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
    if (text::ascii_iequals(text.substr(i, part.size()), part)) return true;
  }
  return false;
}

// --- Strict-Transport-Security ------------------------------------------------

// The directives of a Strict-Transport-Security value as RFC 6797 reads
// them: `name[=token-or-quoted-string]` separated by ";", each name at most
// once. Only max-age matters here.
struct HstsValue {
  std::string error;  // why the value is not valid; "" when it is
  std::optional<std::uint64_t> max_age;
};

// The character at `pos` of `value`, whole: a reason that quotes it never
// ends inside one. A byte that is no part of well-formed UTF-8 is one.
std::string_view character_at(std::string_view value, std::size_t pos) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
  if (bytes[pos] < 0x80) return value.substr(pos, 1);
  const std::size_t length = text::utf8_sequence_length(bytes + pos, value.size() - pos);
  return value.substr(pos, length == 0 ? 1 : length);
}

HstsValue parse_hsts(std::string_view value) {
  HstsValue out;
  NameSet seen;  // views into `value`
  std::size_t pos = 0;
  const auto skip_blanks = [&] {
    while (pos < value.size() && text::kTabOrSpace.contains(value[pos])) ++pos;
  };
  while (true) {
    skip_blanks();
    if (pos >= value.size()) return out;
    if (value[pos] == ';') {
      ++pos;
      continue;
    }
    const std::size_t name_start = pos;
    pos = text::http_token_end(value, pos);
    if (pos == name_start) {
      out.error = fmt::format("unexpected \"{}\"", character_at(value, pos));
      return out;
    }
    const std::string_view name_as_sent = value.substr(name_start, pos - name_start);
    std::string name = text::ascii_lowercase(name_as_sent);
    skip_blanks();
    std::string argument;
    if (pos < value.size() && value[pos] == '=') {
      ++pos;
      skip_blanks();
      if (pos < value.size() && value[pos] == '"') {
        if (!text::read_http_quoted_string(value, pos, &argument)) {
          out.error = "a quoted string does not end";
          return out;
        }
      } else {
        const std::size_t start = pos;
        pos = text::http_token_end(value, pos);
        argument = value.substr(start, pos - start);
        if (argument.empty()) {
          out.error = fmt::format("{} has an empty value", name);
          return out;
        }
      }
      skip_blanks();
    }
    if (pos < value.size() && value[pos] != ';') {
      out.error = fmt::format("unexpected \"{}\" after {}", character_at(value, pos), name);
      return out;
    }
    if (!seen.insert(name_as_sent)) {
      out.error = fmt::format("{} appears twice", name);
      return out;
    }
    if (name == "max-age") {
      if (argument.empty() || !std::all_of(argument.begin(), argument.end(),
                                           [](char c) { return text::is_ascii_digit(c); })) {
        out.error = "max-age is not a number of seconds";
        return out;
      }
      std::uint64_t seconds = 0;
      for (const char c : argument) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
        seconds = seconds > (kMax - digit) / 10 ? kMax : seconds * 10 + digit;
      }
      out.max_age = seconds;
    }
  }
}

Judgement judge_hsts(const std::optional<std::string>& value, std::size_t fields, bool https) {
  if (!https) {
    if (!value) return missing("not sent; it only takes effect over https");
    return weak("sent over plain http, where browsers ignore it");
  }
  if (!value) return missing("not sent: browsers may reach the site over plain http");
  const HstsValue parsed = parse_hsts(*value);
  if (!parsed.error.empty()) {
    if (fields > 1) {
      return weak(
          fmt::format("sent {} times, and the combined value is not valid ({}); "
                      "browsers use only the first or none",
                      fields, parsed.error));
    }
    return weak(fmt::format("not a valid value ({}), so browsers ignore it", parsed.error));
  }
  if (!parsed.max_age) return weak("no max-age, so browsers ignore it");
  if (*parsed.max_age < kMinHstsMaxAge) {
    return weak(
        fmt::format("max-age={} is less than 180 days (15552000 seconds)", *parsed.max_age));
  }
  return good();
}

// --- Content-Security-Policy ------------------------------------------------------

// The source list that governs scripts: script-src, else default-src;
// nullptr when the policy does not restrict scripts.
const CspDirective* script_sources(const CspPolicy& policy) {
  if (const CspDirective* directive = find_directive(policy, "script-src")) return directive;
  return find_directive(policy, "default-src");
}

// Whether a script source list lets every inline script run: it holds
// 'unsafe-inline', and no nonce, hash or 'strict-dynamic' switches that off.
bool allows_all_inline(const CspDirective& sources) {
  bool unsafe_inline = false;
  for (const std::string_view source : sources.sources) {
    if (starts_with_ignoring_case(source, "'nonce-") ||
        starts_with_ignoring_case(source, "'sha256-") ||
        starts_with_ignoring_case(source, "'sha384-") ||
        starts_with_ignoring_case(source, "'sha512-") ||
        text::ascii_iequals(source, "'strict-dynamic'")) {
      return false;
    }
    if (text::ascii_iequals(source, "'unsafe-inline'")) unsafe_inline = true;
  }
  return unsafe_inline;
}

// A bare scheme source ("https:"): every URL of that scheme.
bool is_bare_scheme(std::string_view source) {
  return !source.empty() && source.front() != '\'' && source.back() == ':' &&
         source.find('/') == std::string_view::npos;
}

// A source whose host is "*" ("*", "https://*", "*:8080"): every host.
bool has_any_host(std::string_view source) {
  if (source.empty() || source.front() == '\'') return false;  // 'self', 'none'
  if (const std::size_t scheme = source.find("://"); scheme != std::string_view::npos) {
    source.remove_prefix(scheme + 3);
  }
  return source.substr(0, std::min(source.find_first_of(":/"), source.size())) == "*";
}

// Bare schemes through which a script may come from anywhere: any server
// over http or https, or the script's text inside a data: URL.
constexpr std::array<std::string_view, 3> kAnywhereSchemes{"http:", "https:", "data:"};

// The first source, as written, that lets a script from any origin run: a
// host of "*" or a bare scheme of kAnywhereSchemes. None when the list holds
// 'strict-dynamic', with which browsers ignore host and scheme sources for
// scripts.
std::optional<std::string_view> source_from_anywhere(const CspDirective& sources) {
  std::optional<std::string_view> found;
  for (const std::string_view source : sources.sources) {
    if (text::ascii_iequals(source, "'strict-dynamic'")) return std::nullopt;
    if (found) continue;
    const bool anywhere_scheme =
        is_bare_scheme(source) &&
        std::any_of(kAnywhereSchemes.begin(), kAnywhereSchemes.end(),
                    [&](std::string_view scheme) { return text::ascii_iequals(source, scheme); });
    if (anywhere_scheme || has_any_host(source)) found = source;
  }
  return found;
}

bool allows_eval(const CspDirective& sources) {
  return std::any_of(sources.sources.begin(), sources.sources.end(), [](std::string_view source) {
    return text::ascii_iequals(source, "'unsafe-eval'");
  });
}

// A script may run only if every policy lets it, so a weakness counts only
// when all policies share it.
Judgement judge_csp(const std::optional<std::string>& value,
                    const std::vector<CspPolicy>& policies) {
  if (!value) return missing("not sent: nothing limits where scripts may come from");
  bool restricted = false;
  std::optional<std::string_view> from_anywhere;  // the first restricting policy's
  bool anywhere_allowed = true;
  bool inline_allowed = true;
  bool eval_allowed = true;
  for (const CspPolicy& policy : policies) {
    const CspDirective* sources = script_sources(policy);
    if (sources == nullptr) continue;  // this policy lets every script run
    const std::optional<std::string_view> source = source_from_anywhere(*sources);
    if (!restricted) from_anywhere = source;
    restricted = true;
    anywhere_allowed = anywhere_allowed && source.has_value();
    inline_allowed = inline_allowed && allows_all_inline(*sources);
    eval_allowed = eval_allowed && allows_eval(*sources);
  }
  if (!restricted) return weak("no script-src or default-src, so any script may run");
  std::vector<std::string> reasons;
  if (anywhere_allowed) {
    reasons.push_back(
        fmt::format("script sources allow {}, so scripts from any origin may run", *from_anywhere));
  }
  if (inline_allowed) {
    reasons.push_back("script sources allow 'unsafe-inline' without a nonce or hash");
  }
  if (eval_allowed) reasons.push_back("script sources allow 'unsafe-eval'");
  if (reasons.empty()) return good();
  return weak(fmt::format("{}", fmt::join(reasons, "; ")));
}

// --- Framing: X-Frame-Options and CSP frame-ancestors -------------------------

// A source expression that lets any site frame the page: "*", a bare
// scheme ("https:"), or a host of "*" ("https://*").
bool allows_any_site(std::string_view source) {
  return is_bare_scheme(source) || has_any_host(source);
}

struct Framing {
  bool has_frame_ancestors = false;  // browsers then ignore X-Frame-Options
  bool protected_by_csp = false;     // some frame-ancestors limits who may frame
};

Framing framing_by_csp(const std::vector<CspPolicy>& policies) {
  Framing framing;
  for (const CspPolicy& policy : policies) {
    const CspDirective* ancestors = find_directive(policy, "frame-ancestors");
    if (ancestors == nullptr) continue;
    framing.has_frame_ancestors = true;
    if (std::none_of(ancestors->sources.begin(), ancestors->sources.end(), allows_any_site)) {
      framing.protected_by_csp = true;
    }
  }
  return framing;
}

// X-Frame-Options as the HTML Standard applies it: one value of DENY or
// SAMEORIGIN protects; several different values protect when one of them
// is DENY, SAMEORIGIN or ALLOWALL (browsers then refuse all framing). The
// values differ when any differs from the first, so one pass decides.
bool x_frame_options_protects(std::string_view value) {
  const std::vector<std::string_view> items = split_list(value);
  bool different = false;
  bool deny_or_sameorigin = false;
  bool allowall = false;
  for (const std::string_view item : items) {
    different = different || !text::ascii_iequals(item, items.front());
    deny_or_sameorigin = deny_or_sameorigin || text::ascii_iequals(item, "deny") ||
                         text::ascii_iequals(item, "sameorigin");
    allowall = allowall || text::ascii_iequals(item, "allowall");
  }
  return deny_or_sameorigin || (different && allowall);
}

Judgement judge_x_frame_options(const std::optional<std::string>& value, const Framing& framing) {
  if (framing.protected_by_csp) return good();  // frame-ancestors takes its place
  if (framing.has_frame_ancestors) {
    const char* reason =
        "CSP frame-ancestors lets any site frame the page, and browsers then ignore "
        "X-Frame-Options";
    return value ? weak(reason) : missing(reason);
  }
  if (!value) return missing("not sent, and no CSP frame-ancestors: any site may frame the page");
  if (x_frame_options_protects(*value)) return good();
  if (starts_with_ignoring_case(text::trim(*value, text::kTabOrSpace), "allow-from")) {
    return weak(
        "ALLOW-FROM is not supported by current browsers, which then let any site frame "
        "the page");
  }
  return weak("not DENY or SAMEORIGIN, so any site may frame the page");
}

// --- The other headers ----------------------------------------------------------

Judgement judge_content_type_options(const std::optional<std::string>& value) {
  if (!value) return missing("not sent: browsers may guess a response's type (MIME sniffing)");
  const std::vector<std::string_view> items = split_list(*value);
  if (text::ascii_iequals(items.front(), "nosniff")) return good();
  return weak("not nosniff, so browsers may guess a response's type (MIME sniffing)");
}

constexpr std::array<std::string_view, 8> kReferrerPolicies{"no-referrer",
                                                            "no-referrer-when-downgrade",
                                                            "same-origin",
                                                            "origin",
                                                            "strict-origin",
                                                            "origin-when-cross-origin",
                                                            "strict-origin-when-cross-origin",
                                                            "unsafe-url"};

// The last token that names a policy counts (sites list fallbacks first).
Judgement judge_referrer_policy(const std::optional<std::string>& value) {
  if (!value) return missing("not sent: the browser's default policy applies");
  std::string policy;
  for (const std::string_view item : split_list(*value)) {
    for (const std::string_view known : kReferrerPolicies) {
      if (text::ascii_iequals(item, known)) policy = known;
    }
  }
  if (policy.empty()) return weak("no known policy, so the browser's default applies");
  if (policy == "unsafe-url") {
    return weak(
        "unsafe-url sends the full URL, path and query included, to every site, even over "
        "plain http");
  }
  if (policy == "no-referrer-when-downgrade") {
    return weak(
        "no-referrer-when-downgrade sends the full URL, path and query included, to every "
        "https site");
  }
  return good();
}

Judgement judge_permissions_policy(const std::optional<std::string>& value) {
  if (!value) {
    return missing(
        "not sent: nothing limits the browser features (camera, geolocation, …) the "
        "page and its frames may use");
  }
  if (is_structured_dictionary(*value)) return good();
  return weak("not a valid structured-field dictionary, so browsers ignore it");
}

Judgement judge_opener_policy(const std::optional<std::string>& value) {
  if (!value)
    return missing("not sent: a cross-origin window that opens the page keeps a handle on it");
  const std::optional<std::string_view> token = structured_item_token(*value);
  if (token == "same-origin" || token == "same-origin-allow-popups" ||
      token == "noopener-allow-popups") {
    return good();
  }
  if (token == "unsafe-none") {
    return weak("unsafe-none lets a cross-origin window that opens the page keep a handle on it");
  }
  return weak("not a valid value, so browsers use unsafe-none");
}

// Compared byte for byte, as browsers compare it.
Judgement judge_resource_policy(const std::optional<std::string>& value) {
  if (!value) return missing("not sent: any site may embed this response");
  if (*value == "same-origin" || *value == "same-site" || *value == "cross-origin") return good();
  return weak("not same-origin, same-site or cross-origin, so browsers ignore it");
}

// --- Cookies ---------------------------------------------------------------------

// Names that suggest a session or a credential, which scripts should not read.
constexpr std::array<std::string_view, 4> kSecretNameParts{"sess", "sid", "auth", "token"};

CookieAssessment assess_cookie(const SetCookie& cookie, bool https) {
  CookieAssessment out;
  out.name = cookie.name;
  out.secure = cookie.secure;
  out.http_only = cookie.http_only;
  if (cookie.same_site) out.same_site = std::string(*cookie.same_site);

  std::vector<std::string> reasons;
  if (https && !cookie.secure)
    reasons.emplace_back("set over https without Secure, so it is also sent over plain http");
  if (!cookie.same_site) {
    reasons.emplace_back("no SameSite");
  } else if (!text::ascii_iequals(*cookie.same_site, "strict") &&
             !text::ascii_iequals(*cookie.same_site, "lax") &&
             !text::ascii_iequals(*cookie.same_site, "none")) {
    reasons.push_back(fmt::format("SameSite={} is not Strict, Lax or None", *cookie.same_site));
  }
  if (!cookie.http_only) {
    for (const std::string_view part : kSecretNameParts) {
      if (contains_ignoring_case(cookie.name, part)) {
        reasons.push_back(fmt::format(
            "its name suggests a session or credential (\"{}\") but it lacks HttpOnly, so scripts "
            "can read it",
            part));
        break;
      }
    }
  }
  if (!reasons.empty()) {
    out.assessment = Assessment::Weak;
    out.reason = fmt::format("{}", fmt::join(reasons, "; "));
  }
  return out;
}

}  // namespace

std::string_view assessment_name(Assessment assessment) {
  switch (assessment) {
    case Assessment::Good:
      return "good";
    case Assessment::Weak:
      return "weak";
    case Assessment::Missing:
      return "missing";
  }
  return "missing";
}

SecurityHeaders assess_security_headers(const HeaderMap& headers, bool https) {
  // The policies' views point into `csp`, which outlives them.
  const std::optional<std::string> csp = combined_value(headers, "Content-Security-Policy");
  const std::vector<CspPolicy> policies =
      csp ? parse_content_security_policy(*csp) : std::vector<CspPolicy>{};

  SecurityHeaders out;
  const auto add = [&](std::string_view name, const auto& judge) {
    std::optional<std::string> value = combined_value(headers, name);
    Judgement judgement = judge(value);
    out.headers.push_back(
        {std::string(name), std::move(value), judgement.assessment, std::move(judgement.reason)});
  };
  using Value = std::optional<std::string>;
  add("Strict-Transport-Security", [&](const Value& value) {
    return judge_hsts(value, headers.values("Strict-Transport-Security").size(), https);
  });
  add("Content-Security-Policy", [&](const Value& value) { return judge_csp(value, policies); });
  add("X-Content-Type-Options", judge_content_type_options);
  add("X-Frame-Options",
      [&](const Value& value) { return judge_x_frame_options(value, framing_by_csp(policies)); });
  add("Referrer-Policy", judge_referrer_policy);
  add("Permissions-Policy", judge_permissions_policy);
  add("Cross-Origin-Opener-Policy", judge_opener_policy);
  add("Cross-Origin-Resource-Policy", judge_resource_policy);

  for (const std::string_view field : headers.values("Set-Cookie")) {
    if (const std::optional<SetCookie> cookie = parse_set_cookie(field)) {
      out.cookies.push_back(assess_cookie(*cookie, https));
    }
  }
  return out;
}

}  // namespace tarlix::report
