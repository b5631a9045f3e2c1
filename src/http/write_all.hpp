// Writing a whole buffer through a call that may accept only part of it.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "common/result.hpp"

namespace tarlix::http {

/// What one write call did: the bytes it accepted, or the error number
/// (`error` not zero) when it failed.
struct WriteOutcome {
  std::size_t written = 0;
  int error = 0;
};

/// One write call: hands over up to `size` bytes at `data`.
using WriteSome = std::function<WriteOutcome(const char* data, std::size_t size)>;

/// Hands all of `data` to `write_some`: after a partial write it goes on with
/// the rest, an interrupted call (EINTR) is repeated. Fails with the
/// system's text for the error number, or when a call accepts nothing.
Result<void> write_all(std::string_view data, const WriteSome& write_some);

/// A WriteSome on an open file descriptor.
WriteSome write_to_descriptor(int fd);

}  // namespace tarlix::http
