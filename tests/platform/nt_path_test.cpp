// The NT names of full Win32 paths, as a rename by handle needs them: every
// form a user may paste (a drive path, a long "\\?\" path, a network share
// written either way), and the forms that have none.
#include "platform/nt_path.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace tarlix::platform {
namespace {

TEST(NtPath, EveryFormThatNamesADriveOrAShareHasOneAndOthersNone) {
  struct Case {
    const char* what;
    const wchar_t* full_path;
    std::optional<std::wstring> native;
  };
  const Case cases[] = {
      {"a drive path", LR"(C:\x\page.html)", LR"(\??\C:\x\page.html)"},
      {"a drive's root", LR"(d:\)", LR"(\??\d:\)"},
      {"a long path keeps what follows its prefix", LR"(\\?\C:\x\page.html)",
       LR"(\??\C:\x\page.html)"},
      {"a long network path", LR"(\\?\UNC\server\share\x\page.html)",
       LR"(\??\UNC\server\share\x\page.html)"},
      {"a volume by its GUID", LR"(\\?\Volume{0b1d}\x)", LR"(\??\Volume{0b1d}\x)"},
      {"the device namespace", LR"(\\.\C:\x\page.html)", LR"(\??\C:\x\page.html)"},
      {"a network share", LR"(\\server\share\x\page.html)", LR"(\??\UNC\server\share\x\page.html)"},
      {"a network share's root", LR"(\\server\share\)", LR"(\??\UNC\server\share\)"},
      {"slashes, which full paths never have", L"//server/share/page.html", std::nullopt},
      {"a server without a share", LR"(\\server\)", std::nullopt},
      {"a server alone", LR"(\\server)", std::nullopt},
      {"a bare long-path prefix", LR"(\\?\)", std::nullopt},
      {"a path on the current drive", LR"(\x\page.html)", std::nullopt},
      {"a drive without a separator", L"C:page.html", std::nullopt},
      {"nothing", L"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nt_path_of(c.full_path), c.native) << c.what;
  }
}

}  // namespace
}  // namespace tarlix::platform
