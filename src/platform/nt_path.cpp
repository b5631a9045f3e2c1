#include "platform/nt_path.hpp"

namespace tarlix::platform {

namespace {

constexpr std::wstring_view kNtPrefix = L"\\??\\";

// GetFullPathNameW writes every separator as a backslash, except behind
// "\\?\", where a slash is part of a name.
bool is_separator(wchar_t c) { return c == L'\\'; }

bool is_drive_letter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// True when `rest` (what follows "\\") starts with a server name and a
// share name: "server\share", "server\share\…".
bool names_server_and_share(std::wstring_view rest) {
  std::size_t server_end = 0;
  while (server_end < rest.size() && !is_separator(rest[server_end])) ++server_end;
  if (server_end == 0 || server_end == rest.size()) return false;
  std::size_t share_end = server_end + 1;
  while (share_end < rest.size() && !is_separator(rest[share_end])) ++share_end;
  return share_end > server_end + 1;
}

}  // namespace

std::optional<std::wstring> nt_path_of(std::wstring_view full_path) {
  const bool two_separators =
      full_path.size() >= 2 && is_separator(full_path[0]) && is_separator(full_path[1]);
  if (two_separators && full_path.size() > 4 && (full_path[2] == L'?' || full_path[2] == L'.') &&
      is_separator(full_path[3])) {
    // The Win32 file namespace ("\\?\") and the device namespace ("\\.\")
    // both stand for the NT namespace "\??\".
    return std::wstring(kNtPrefix) + std::wstring(full_path.substr(4));
  }
  if (two_separators && names_server_and_share(full_path.substr(2))) {
    return std::wstring(kNtPrefix) + L"UNC\\" + std::wstring(full_path.substr(2));
  }
  if (full_path.size() >= 3 && is_drive_letter(full_path[0]) && full_path[1] == L':' &&
      is_separator(full_path[2])) {
    return std::wstring(kNtPrefix) + std::wstring(full_path);
  }
  return std::nullopt;
}

}  // namespace tarlix::platform
