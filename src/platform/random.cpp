#include "platform/random.hpp"

#include <cerrno>
#include <cstdio>

#include "platform/system_error.hpp"

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <sys/random.h>
#endif

namespace tarlix::platform {

#ifdef _WIN32

Result<void> fill_random(std::span<std::uint8_t> out) {
  const NTSTATUS status = BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()),
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status < 0) {
    // The generator reports an NTSTATUS, for which the system has no text
    // outside the kernel's own tables.
    char code[32];
    std::snprintf(code, sizeof code, "NTSTATUS 0x%08lx", static_cast<unsigned long>(status));
    return Error("无法取得随机数", Error(code));
  }
  return {};
}

#else

Result<void> fill_random(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t n = ::getrandom(out.data() + filled, out.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error("无法取得随机数", Error(system_error_text(errno)));
    }
    filled += static_cast<std::size_t>(n);
  }
  return {};
}

#endif

}  // namespace tarlix::platform
