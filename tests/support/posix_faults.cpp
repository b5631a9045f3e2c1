/*
 * Intercepts open, close, unlink and dup2 when the test program is linked with the linker's --wrap
 * option, which sends the program's calls to the __wrap_ functions here and binds each __real_
 * name to the system's own function. The setters store at most one pending fault per call in
 * file-scope optionals. Each wrapper checks its optional and, when the fault applies, clears it
 * before reporting the error, so a fault fires once. Setting a fault again replaces the pending
 * one, and reset_faults clears all four.
 */
#include "support/posix_faults.hpp"

#include <cerrno>
#include <cstdarg>
#include <optional>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

extern "C" {
int __real_open(const char* path, int flags, ...);
int __real_close(int fd);
int __real_unlink(const char* path);
int __real_dup2(int from, int to);
}

namespace tarlix::testing_support {
namespace {

// For open, path must equal the opened path exactly; for unlink, it only has to end the path. An
// error of 0 is used only by open, where it asks for a moved descriptor.
struct PathFault {
  std::string path;  // for unlink: the suffix
  int error = 0;     // 0: move the descriptor instead (open)
};

std::optional<int> g_close_error;
std::optional<PathFault> g_unlink_fault;
std::optional<PathFault> g_open_fault;
std::optional<int> g_dup2_error;

// An empty suffix matches every text.
bool ends_with(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

void fail_next_close(int error) { g_close_error = error; }
void fail_next_unlink(const std::string& suffix, int error) {
  g_unlink_fault = PathFault{suffix, error};
}
void fail_next_open(const std::string& path, int error) { g_open_fault = PathFault{path, error}; }
void move_next_open(const std::string& path) { g_open_fault = PathFault{path, 0}; }
void fail_next_dup2(int error) { g_dup2_error = error; }

void reset_faults() {
  g_close_error.reset();
  g_unlink_fault.reset();
  g_open_fault.reset();
  g_dup2_error.reset();
}

}  // namespace tarlix::testing_support

using tarlix::testing_support::g_close_error;
using tarlix::testing_support::g_dup2_error;
using tarlix::testing_support::g_open_fault;
using tarlix::testing_support::g_unlink_fault;

extern "C" {

int __wrap_open(const char* path, int flags, ...) {
  mode_t mode = 0;
  // Only these flags come with a third argument. O_TMPFILE includes the bits of O_DIRECTORY, hence
  // the comparison with the whole mask. The mode_t argument arrives promoted to int.
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  if (g_open_fault && g_open_fault->path == path) {
    const int error = g_open_fault->error;
    // Cleared before any real call, so the fault is used once even when the open then fails.
    g_open_fault.reset();
    if (error != 0) {
      errno = error;
      return -1;
    }
    const int opened = __real_open(path, flags, mode);
    if (opened < 0) return opened;
    // F_DUPFD gives the lowest free descriptor at or above 10: a file opened as 3 comes back as 10
    // when 10 is free.
    const int moved = fcntl(opened, F_DUPFD, 10);
    // Closed through __real_close so that this internal close does not use up a fault scripted by
    // fail_next_close.
    __real_close(opened);
    return moved;
  }
  return __real_open(path, flags, mode);
}

int __wrap_close(int fd) {
  // The descriptor is closed first, and the scripted error replaces only a successful result; when
  // the real close fails, the fault stays pending.
  const int closed = __real_close(fd);
  if (closed == 0 && g_close_error) {
    errno = *g_close_error;
    g_close_error.reset();
    return -1;
  }
  return closed;
}

int __wrap_unlink(const char* path) {
  if (g_unlink_fault && tarlix::testing_support::ends_with(path, g_unlink_fault->path)) {
    errno = g_unlink_fault->error;
    g_unlink_fault.reset();
    return -1;
  }
  return __real_unlink(path);
}

int __wrap_dup2(int from, int to) {
  if (g_dup2_error) {
    errno = *g_dup2_error;
    g_dup2_error.reset();
    return -1;
  }
  return __real_dup2(from, to);
}

}  // extern "C"
