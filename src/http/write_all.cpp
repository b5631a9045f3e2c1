#include "http/write_all.hpp"

#include <cerrno>
#include <system_error>

#include <unistd.h>

namespace tarlix::http {

Result<void> write_all(std::string_view data, const WriteSome& write_some) {
  while (!data.empty()) {
    WriteOutcome outcome = write_some(data.data(), data.size());
    if (outcome.error == EINTR) continue;
    if (outcome.error != 0) return Error(std::generic_category().message(outcome.error));
    if (outcome.written == 0) return Error("the file accepted no more bytes");
    if (outcome.written > data.size()) return Error("a write reported more bytes than it was given");
    data.remove_prefix(outcome.written);
  }
  return {};
}

WriteSome write_to_descriptor(int fd) {
  return [fd](const char* data, std::size_t size) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) return WriteOutcome{0, errno};
    return WriteOutcome{static_cast<std::size_t>(n), 0};
  };
}

}  // namespace tarlix::http
