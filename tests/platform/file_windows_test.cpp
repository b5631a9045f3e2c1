// What only Windows shows of a new file: its hidden attribute, and how it
// is never left hidden under its name, nor left behind unpublished, when a
// change to the file's information fails.
#include "platform/file.hpp"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system_error.hpp"
#include "support/temporary_directory.hpp"

namespace tarlix::platform {
namespace {

DWORD attributes_of(const std::filesystem::path& path) {
  return GetFileAttributesW(path.wstring().c_str());
}

TEST(NewFileOnWindows, IsHiddenUntilPublishedAndThenAnOrdinaryFile) {
  testing_support::TemporaryDirectory dir;
  auto file = NewFile::create_in(dir.path().string(), ".t_");
  ASSERT_TRUE(file.ok()) << file.error().message();
  const std::vector<std::string> waiting = dir.names();
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_NE(attributes_of(dir.path() / waiting[0]) & FILE_ATTRIBUTE_HIDDEN, 0u);

  auto published = file.value().publish(dir / "page.html");
  ASSERT_TRUE(published.ok()) << published.error().message();
  ASSERT_TRUE(published.value());
  const DWORD attributes = attributes_of(dir.path() / "page.html");
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST(NewFileOnWindows, PublishesUnderARelativeName) {
  testing_support::TemporaryDirectory dir;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  auto file = NewFile::create_in("", ".t_");
  std::optional<Result<bool>> published;
  if (file.ok()) published.emplace(file.value().publish("page.html"));
  std::filesystem::current_path(before);
  ASSERT_TRUE(file.ok()) << file.error().message();
  ASSERT_TRUE(published->ok()) << published->error().message();
  EXPECT_TRUE(published->value());
  EXPECT_EQ(dir.names(), std::vector<std::string>{"page.html"});
}

// The system's SetFileInformation, except that changes of the class
// `failing` fail with ERROR_ACCESS_DENIED.
SetFileInformation failing_for(FILE_INFO_BY_HANDLE_CLASS failing) {
  return [failing](NativeHandle handle, int information_class, void* information,
                   unsigned long size) -> unsigned long {
    if (information_class == failing) return ERROR_ACCESS_DENIED;
    return set_file_information(handle, information_class, information, size);
  };
}

TEST(NewFileOnWindows, AFileThatCannotBeShownIsNeverNamed) {
  testing_support::TemporaryDirectory dir;
  {
    auto file = NewFile::create_in(dir.path().string(), ".t_", NewFile::Waiting::Unnamed,
                                   failing_for(FileBasicInfo));
    ASSERT_TRUE(file.ok()) << file.error().message();
    auto published = file.value().publish(dir / "page.html");
    ASSERT_FALSE(published.ok());
    EXPECT_EQ(published.error().message(), system_error_text(ERROR_ACCESS_DENIED));
    const std::vector<std::string> waiting = dir.names();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_TRUE(waiting[0].starts_with(".t_")) << waiting[0];
    EXPECT_NE(attributes_of(dir.path() / waiting[0]) & FILE_ATTRIBUTE_HIDDEN, 0u);
  }
  EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

TEST(NewFileOnWindows, ADroppedFileThatCannotBeMarkedForDeletionIsRemovedByName) {
  testing_support::TemporaryDirectory dir;
  {
    auto file = NewFile::create_in(dir.path().string(), ".t_", NewFile::Waiting::Unnamed,
                                   failing_for(FileDispositionInfo));
    ASSERT_TRUE(file.ok()) << file.error().message();
    ASSERT_EQ(dir.names().size(), 1u);
  }
  EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarlix::platform
