// The debug-log form of a parsed URL.
#pragma once

#include <string>

#include "url/url.hpp"

namespace tarlix::cli {

/// The URL's components on one line, in this form:
///   Url { scheme: "https", cannot_be_a_base: false, username: "",
///   password: None, host: Some(Domain("example.com")), port: None,
///   path: "/", query: None, fragment: None }
/// Texts are quoted, with " and \ escaped by a backslash and control
/// characters as text::append_escaped writes them; an absent value is None, a present optional one
/// Some(...); the port is a number; the host is Domain("..."), Ipv4(a.b.c.d) or Ipv6(...) with the
/// address in the project's IP text form (hosts of non-special URLs show as Domain). A password
/// never shows: a non-empty one is "***".
std::string debug_dump(const url::Url& url);

}  // namespace tarlix::cli
