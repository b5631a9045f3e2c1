#include "platform/environment.hpp"

#ifdef _WIN32
#include <windows.h>

#include <vector>

#include "platform/wide_text.hpp"
#else
#include <cstdlib>
#endif

namespace tarlix::platform {

#ifdef _WIN32

std::optional<std::string> environment_variable(const char* name) {
  const std::wstring wide_name = to_wide(name);
  std::vector<wchar_t> value(256);
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) return to_utf8(std::wstring_view(value.data(), length));
    value.resize(length);  // the size needed, terminating NUL included
  }
}

#else

std::optional<std::string> environment_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

#endif

}  // namespace tarlix::platform
