// The run's secrets: the passwords it knows (the URL's, the proxies'), kept
// with the logger, the process's one global, so that there is one place
// that knows them. Every text that leaves the process goes through it: each
// log record as the logger writes it, and, through `mask_secrets`, the
// start-up failure text, the JSON documents and the framed report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarlix::log {

/// Adds `value` to the run's secrets, together with the forms in which a
/// message escapes it (control characters escaped; also `"` and `\`). From
/// now on it is masked as text::SecretValues::mask masks it (a value of four
/// bytes or more wherever it appears, a shorter one where it stands as a
/// URL's password) in every record the logger writes and in every text
/// passed through `mask_secrets`. May be called before `init_logging`, and
/// from any thread.
void add_secret(std::string_view value);

/// Adds each of `values` as `add_secret` does.
void add_secrets(const std::vector<std::string>& values);

/// `text` with every secret of the run masked.
std::string mask_secrets(std::string_view text);

}  // namespace tarlix::log
