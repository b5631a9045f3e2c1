// Scripted failures of a few POSIX calls (open, dup2, close, unlink), for the
// error paths that a real system seldom takes: a close that reports a write
// the file system made late, a name that cannot be removed, a null device
// that cannot be opened.
//
// A test program that links tarlix_posix_faults is linked with -Wl,--wrap
// for each of these calls, so that every call to one of them in the
// program's own code comes here first. A call that nothing is scripted for
// goes on to the system unchanged; each scripted failure is used once.
// Only for single-threaded tests.
#pragma once

#include <string>

namespace tarlix::testing_support {

/// The next close() closes its descriptor as usual, then reports `error`.
void fail_next_close(int error);

/// The next unlink() of a path that ends in `suffix` leaves the file in
/// place and reports `error`.
void fail_next_unlink(const std::string& suffix, int error);

/// The next open() of `path` opens nothing and reports `error`.
void fail_next_open(const std::string& path, int error);

/// The next open() of `path` gets a descriptor numbered 10 or above, as if
/// another thread had taken the lowest free one meanwhile.
void move_next_open(const std::string& path);

/// The next dup2() does nothing and reports `error`.
void fail_next_dup2(int error);

/// Forgets whatever is scripted and not yet used.
void reset_faults();

}  // namespace tarlix::testing_support
