#include "platform/file.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "support/read_file.hpp"
#include "support/system.hpp"
#include "support/temporary_directory.hpp"

namespace tarlix::platform {
namespace {

namespace fs = std::filesystem;

using testing_support::read_file;

// Takes at most three bytes per call; with `interrupted`, every second
// call is interrupted before it writes anything.
struct ThreeBytesAtATime {
  std::optional<int> interrupted;
  std::string received;
  int calls = 0;

  WriteOutcome operator()(const char* data, std::size_t size) {
    if (interrupted && ++calls % 2 == 0) return WriteOutcome{0, *interrupted};
    std::size_t n = std::min<std::size_t>(size, 3);
    received.append(data, n);
    return WriteOutcome{n, 0};
  }
};

TEST(WriteAll, ContinuesAfterPartialWrites) {
  ThreeBytesAtATime writer;
  const std::string text = "网页内容 with more than three bytes";
  ASSERT_TRUE(write_all(text, std::ref(writer)).ok());
  EXPECT_EQ(writer.received, text);
}

TEST(WriteAll, RetriesInterruptedWrites) {
  ThreeBytesAtATime writer;
  writer.interrupted = testing_support::interrupted_error_code();
  if (!writer.interrupted) GTEST_SKIP() << "writes on Windows are never interrupted by a signal";
  const std::string text = "网页内容 with more than three bytes";
  ASSERT_TRUE(write_all(text, std::ref(writer)).ok());
  EXPECT_EQ(writer.received, text);
}

TEST(WriteAll, AWriteThatAcceptsNothingFails) {
  int calls = 0;
  auto writer = [&](const char*, std::size_t) {
    ++calls;
    return WriteOutcome{0, 0};
  };
  auto result = write_all("abc", writer);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(calls, 1);
}

TEST(WriteAll, AnErrorStopsWithTheSystemsText) {
  const testing_support::SystemError disk_full = testing_support::disk_full_error();
  std::string received;
  auto writer = [&](const char* data, std::size_t) {
    if (!received.empty()) return WriteOutcome{0, disk_full.code};
    received.append(data, 2);
    return WriteOutcome{2, 0};
  };
  auto result = write_all("abcdef", writer);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), disk_full.text);
  EXPECT_EQ(received, "ab");
}

TEST(WriteAll, EmptyDataNeedsNoWrite) {
  auto writer = [](const char*, std::size_t) -> WriteOutcome {
    ADD_FAILURE() << "no write expected";
    return {0, testing_support::disk_full_error().code};
  };
  EXPECT_TRUE(write_all("", writer).ok());
}

TEST(JoinPath, PutsOneSeparatorOfTheSystemBetweenADirectoryAndAName) {
  struct Case {
    const char* what;
    const char* directory;
    const char* on_linux;
    const char* on_windows;
  };
  const Case cases[] = {
      {"no directory: the name alone", "", "page.html", "page.html"},
      {"a relative directory", "snaps", "snaps/page.html", "snaps\\page.html"},
      {"an absolute directory", "/tmp/snaps", "/tmp/snaps/page.html", "/tmp/snaps\\page.html"},
      {"a directory ending in a slash", "snaps/", "snaps/page.html", "snaps/page.html"},
      {"the root", "/", "/page.html", "/page.html"},
      {"a directory with a drive", "C:\\snaps", "C:\\snaps/page.html", "C:\\snaps\\page.html"},
      {"a backslash at the end: part of the name on Linux", "snaps\\", "snaps\\/page.html",
       "snaps\\page.html"},
      {"a bare drive: its current directory", "C:", "C:/page.html", "C:page.html"},
      {"a bare drive in lower case", "d:", "d:/page.html", "d:page.html"},
      {"the root of a drive", "C:\\", "C:\\/page.html", "C:\\page.html"},
      {"a network share", "\\\\server\\share", "\\\\server\\share/page.html",
       "\\\\server\\share\\page.html"},
      {"a digit and a colon: no drive", "1:", "1:/page.html", "1:\\page.html"},
      {"two letters and a colon: no drive", "ab:", "ab:/page.html", "ab:\\page.html"},
      {"a sign between Z and a and a colon: no drive", "[:", "[:/page.html", "[:\\page.html"},
      {"a drive and a relative directory", "C:snaps", "C:snaps/page.html", "C:snaps\\page.html"},
      {"a drive with a slash", "C:/", "C:/page.html", "C:/page.html"},
      {"the current directory", ".", "./page.html", ".\\page.html"},
      {"two slashes at the end stay", "snaps//", "snaps//page.html", "snaps//page.html"},
      {"a directory named in UTF-8", "快照", "快照/page.html", "快照\\page.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(join_path(c.directory, "page.html"),
              testing_support::windows_paths() ? c.on_windows : c.on_linux);
  }
}

void write_text(NewFile& file, std::string_view text) {
  ASSERT_TRUE(write_all(text, [&](const char* data, std::size_t size) {
                return file.write_some(data, size);
              }).ok());
}

// New files in a scratch directory of the test's own.
class NewFileTest : public ::testing::TestWithParam<NewFile::Waiting> {
 protected:
  Result<NewFile> create() const {
    return NewFile::create_in(dir_.path().string(), ".t_", GetParam());
  }
  std::string path(const std::string& name) const { return dir_ / name; }
  std::vector<std::string> names() const { return dir_.names(); }

  // Writes a new file, tries to publish it as `name`, which is taken, and
  // checks that the attempt fails without touching what has that name and
  // that the file can still be published under a free name.
  void expect_taken(const std::string& name) {
    auto file = create();
    ASSERT_TRUE(file.ok()) << file.error().message();
    write_text(file.value(), "page");
    auto published = file.value().publish(name);
    ASSERT_TRUE(published.ok()) << published.error().message();
    EXPECT_FALSE(published.value());
    auto elsewhere = file.value().publish(name + ".free");
    ASSERT_TRUE(elsewhere.ok());
    EXPECT_TRUE(elsewhere.value());
    EXPECT_EQ(read_file(name + ".free"), "page");
  }

  testing_support::TemporaryDirectory dir_;
};

TEST_P(NewFileTest, ADroppedFileLeavesNothingBehind) {
  {
    auto file = create();
    ASSERT_TRUE(file.ok()) << file.error().message();
    write_text(file.value(), "page");
    NewFile moved = std::move(file).value();  // moving hands the file over, once
  }
  EXPECT_EQ(names(), std::vector<std::string>{});
}

TEST_P(NewFileTest, PublishingGivesTheNameAndTheFileStaysOpen) {
  auto file = create();
  ASSERT_TRUE(file.ok()) << file.error().message();
  write_text(file.value(), "网页");
  auto published = file.value().publish(path("page.html"));
  ASSERT_TRUE(published.ok()) << published.error().message();
  EXPECT_TRUE(published.value());
  write_text(file.value(), " more");
  EXPECT_EQ(read_file(path("page.html")), "网页 more");
  EXPECT_EQ(names(), std::vector<std::string>{"page.html"});  // no temporary left
}

TEST_P(NewFileTest, PublishingNeverTakesTheNameOfAFileOrDirectory) {
  std::ofstream(path("a file")) << "old";
  fs::create_directory(path("a directory"));
  for (const char* taken : {"a file", "a directory"}) {
    SCOPED_TRACE(taken);
    expect_taken(path(taken));
  }
  EXPECT_EQ(read_file(path("a file")), "old");
  EXPECT_TRUE(fs::is_directory(path("a directory")));
}

TEST_P(NewFileTest, PublishingNeverFollowsOrReplacesASymbolicLink) {
  const std::string victim = path("victim");
  std::ofstream(victim) << "secret";
  std::error_code refused;
  fs::create_symlink(victim, path("a link to a file"), refused);
  if (refused) {
    GTEST_SKIP() << "this system does not let the test make symbolic links: " << refused.message();
  }
  fs::create_symlink(path("none"), path("a dangling link"));
  for (const char* taken : {"a link to a file", "a dangling link"}) {
    SCOPED_TRACE(taken);
    expect_taken(path(taken));
  }
  EXPECT_EQ(read_file(victim), "secret");
  EXPECT_FALSE(fs::exists(path("none")));
  EXPECT_TRUE(fs::is_symlink(path("a dangling link")));
}

TEST_P(NewFileTest, ADirectoryThatDoesNotExistFailsWithTheSystemsText) {
  auto file = NewFile::create_in(path("missing"), ".t_", GetParam());
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(file.error().message(), testing_support::missing_directory_error().text);
}

INSTANTIATE_TEST_SUITE_P(Waiting, NewFileTest,
                         ::testing::Values(NewFile::Waiting::Unnamed, NewFile::Waiting::Temporary),
                         [](const auto& case_info) {
                           return case_info.param == NewFile::Waiting::Unnamed ? "Unnamed"
                                                                               : "Temporary";
                         });

TEST(NewFile, ATemporaryNameHasTheStemAndIsRemovedOncePublished) {
  testing_support::TemporaryDirectory dir;
  auto file = NewFile::create_in(dir.path().string(), ".t_", NewFile::Waiting::Temporary);
  ASSERT_TRUE(file.ok());
  const std::vector<std::string> before = dir.names();
  ASSERT_EQ(before.size(), 1u);
  EXPECT_TRUE(before[0].starts_with(".t_") && before[0].ends_with(".part")) << before[0];
  ASSERT_TRUE(file.value().publish(dir / "a").ok());
  EXPECT_EQ(dir.names(), std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace tarlix::platform
