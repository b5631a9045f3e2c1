// The native (NT) name of a file that Windows' path-based calls accept in
// its full Win32 form: what a rename by handle takes, since it skips the
// conversions those calls apply. Written on every system, so that the
// forms are tested everywhere; only Windows uses it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarlix::platform {

/// The NT name of `full_path`, a full path as GetFullPathNameW gives it:
/// "C:\dir\name" becomes "\??\C:\dir\name"; a path already in the
/// system's own namespaces, "\\?\…" (as Explorer and scripts write long
/// paths: "\\?\C:\dir", "\\?\UNC\server\share\dir") or "\\.\…", keeps what
/// follows its prefix behind "\??\"; a network path "\\server\share\dir"
/// becomes "\??\UNC\server\share\dir". nullopt for any other form (a
/// path on the current drive, "\\server" without a share, a bare prefix),
/// which no NT name stands for.
std::optional<std::wstring> nt_path_of(std::wstring_view full_path);

}  // namespace tarlix::platform
