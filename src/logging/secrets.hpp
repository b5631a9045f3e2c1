// The run's secrets: the passwords it knows (the URL's, the proxies'), kept
// with the logger, the process's one global, so that there is one place
// that knows them. Every text that leaves the process goes through it: each
// log record as the logger writes it, and, through `format_shown` and
// `mask_secrets`, the start-up failure text, the JSON documents and the
// framed report.
//
// Secrets are masked in what came from outside (URLs, arguments, proxy
// settings, library and server texts, header values), never in values the
// run made itself (times, numbers, enumerations' texts, its own file names,
// addresses): a password "2026" must not turn a date into "***-12-14". A
// text is formatted with `format_shown`, the run's own values wrapped in
// `made`; every other text argument is masked.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace tarlix::log {

/// Adds `value` to the run's secrets, together with the forms in which a
/// message escapes it (control characters escaped; also `"` and `\`). From
/// now on it is masked as text::SecretValues::mask masks it (a value of four
/// bytes or more wherever it appears, a shorter one where it stands as a
/// URL's password) in every text argument of a record the logger writes and
/// in every text passed through `mask_secrets`. May be called before
/// `init_logging`, and from any thread.
void add_secret(std::string_view value);

/// Adds each of `values` as `add_secret` does.
void add_secrets(const std::vector<std::string>& values);

/// `text` with every secret of the run masked: for a text that came from
/// outside as a whole.
std::string mask_secrets(std::string_view text);

/// A value the run made itself, shown as it is by `format_shown` and the
/// logger: never masked. Holds a reference: use it within the expression.
template <typename T>
struct Made {
  const T& value;
};

/// Marks `value` as made by the run (a time, a duration, an address, an
/// enumeration's text, the snapshot's file name).
template <typename T>
Made<T> made(const T& value) {
  return Made<T>{value};
}

namespace detail {

template <typename T>
struct IsMade : std::false_type {};
template <typename T>
struct IsMade<Made<T>> : std::true_type {};

template <typename T>
struct AlwaysFalse : std::false_type {};

// What `format_shown` hands fmt for an argument of type T: a made value as
// it is, a number or a character as it is, every text masked.
template <typename T>
decltype(auto) shown_argument(const T& value) {
  if constexpr (IsMade<T>::value) {
    return value.value;
  } else if constexpr (std::is_arithmetic_v<T>) {
    return value;
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return mask_secrets(std::string_view(value));
  } else {
    static_assert(AlwaysFalse<T>::value,
                  "pass text, a number, or a value the run made wrapped in log::made()");
  }
}

template <typename T>
using ShownArgument = decltype(shown_argument(std::declval<const std::remove_cvref_t<T>&>()));

}  // namespace detail

/// `format` filled with `args`: each text argument with the run's secrets
/// masked, numbers and `made` values as they are. The format string itself
/// is the program's own text and is not masked. Cannot fail.
template <typename... Args>
std::string format_shown(fmt::format_string<detail::ShownArgument<Args>...> format,
                         const Args&... args) {
  return fmt::format(format, detail::shown_argument(args)...);
}

}  // namespace tarlix::log
