/*
 * Tests the snapshot stage end to end. A SnapshotWriter is built on a directory, takes the page
 * text through any number of write calls, and is then consumed once by publish with a local time.
 * publish gives the file its final webpage_ name, or the first free numbered variant, and returns
 * a Result holding the path or an error with a cause. Until then the text lives at most in a
 * hidden .part file. check_snapshot_directory vets the directory up front, and save_page_snapshot
 * publishes under a clock's local time and logs the saved name.
 */
#include "page/snapshot.hpp"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include "support/read_file.hpp"
#include "support/system.hpp"
#include "support/temporary_directory.hpp"

namespace tarlix::page {
namespace {

namespace fs = std::filesystem;

// The separator that a snapshot's path has after its directory.
std::string separator() { return testing_support::windows_paths() ? "\\" : "/"; }

using testing_support::read_file;

// A fixed broken-down local time whose name ends in _142530; tm_mon counts from 0 and tm_year from
// 1900, as std::tm requires.
std::tm at_142530() {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 15;
  t.tm_hour = 14;
  t.tm_min = 25;
  t.tm_sec = 30;
  return t;
}

// Snapshots in a scratch directory of the test's own.
class SnapshotTest : public ::testing::Test {
 protected:
  // The paths are joined with the platform separator, so expected strings match the exact text
  // that publish and its errors report.
  std::string dir() const { return dir_.path().string(); }
  std::string path(const std::string& name) const { return dir() + separator() + name; }
  std::vector<std::string> names() const { return dir_.names(); }

  // Saves "second run" as taken at 14:25:30 and checks that it got `name`.
  void expect_second_run_saved_as(const std::string& name) {
    SnapshotWriter writer(dir());
    writer.write("second run");
    // publish is called on an rvalue, so the writer is spent and cannot take more text afterwards.
    auto snapshot = std::move(writer).publish(at_142530());
    // An ASSERT here returns only from this void helper; the calling test still runs its own
    // checks after it.
    ASSERT_TRUE(snapshot.ok()) << snapshot.error().message();
    EXPECT_EQ(snapshot.value().path, path(name));
    EXPECT_EQ(read_file(snapshot.value().path), "second run");
  }

  // Each test gets a fresh directory, so names() lists only what that test and the writer made.
  testing_support::TemporaryDirectory dir_;
};

// Every field is zero-padded to two digits: month index 0 gives 01, and 3:04:05 gives 030405. A
// suffix argument of 1 or 12 is appended as _1 or _12 before .html.
TEST(SnapshotFileName, IsLocalTimeWithTwoDigitFields) {
  std::tm t = at_142530();
  EXPECT_EQ(snapshot_file_name(t), "webpage_20240315_142530.html");
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 3;
  t.tm_min = 4;
  t.tm_sec = 5;
  EXPECT_EQ(snapshot_file_name(t), "webpage_20240102_030405.html");
  EXPECT_EQ(snapshot_file_name(t, 1), "webpage_20240102_030405_1.html");
  EXPECT_EQ(snapshot_file_name(t, 12), "webpage_20240102_030405_12.html");
}

TEST_F(SnapshotTest, WritesTheTextExactlyAndNamesItOnlyWhenComplete) {
  SnapshotWriter writer(dir());
  writer.write("<html>网");
  // The explicit length 6 keeps the embedded NUL, which a C string would end at. The UTF-8
  // character is 3 bytes, then NUL, CR and LF, so the file must hold the bytes unchanged, with no
  // newline translation.
  writer.write(std::string_view("页\0\r\n", 6));
  writer.write("</html>");
  // Before publish the directory may be empty or hold only a hidden .webpage_*.part file; the
  // final name must not exist yet.
  for (const std::string& name : names()) {  // no name yet, or a hidden temporary one
    EXPECT_TRUE(name.starts_with(".webpage_") && name.ends_with(".part")) << name;
  }
  auto snapshot = std::move(writer).publish(at_142530());
  ASSERT_TRUE(snapshot.ok()) << snapshot.error().message();
  EXPECT_EQ(snapshot.value().path, path("webpage_20240315_142530.html"));
  // The total is 6 + 3 + 3 + 3 + 7 = 22 bytes; an explicit length is needed because of the NUL.
  EXPECT_EQ(read_file(snapshot.value().path), std::string("<html>网页\0\r\n</html>", 22));
  EXPECT_EQ(names(), std::vector<std::string>{"webpage_20240315_142530.html"});
}

TEST_F(SnapshotTest, AnEmptyPageGivesAnEmptyFile) {
  // With no write at all, publish still creates the file, at size zero.
  auto snapshot = SnapshotWriter(dir()).publish(at_142530());
  ASSERT_TRUE(snapshot.ok());
  EXPECT_EQ(fs::file_size(snapshot.value().path), 0u);
}

TEST_F(SnapshotTest, TakenNamesAreLeftAloneAndTheFirstFreeSuffixIsUsed) {
  // A regular file takes the base name and a directory takes _1. Neither may be touched, so the
  // second run must land on _2.
  std::ofstream(path("webpage_20240315_142530.html")) << "first run";
  fs::create_directory(path("webpage_20240315_142530_1.html"));
  expect_second_run_saved_as("webpage_20240315_142530_2.html");
  EXPECT_EQ(read_file(path("webpage_20240315_142530.html")), "first run");
  EXPECT_TRUE(fs::is_directory(path("webpage_20240315_142530_1.html")));
}

// A link to an existing file and a dangling link both count as taken. Publishing must follow
// neither, so victim keeps its text and nothing appears at nowhere.
TEST_F(SnapshotTest, NamesTakenBySymbolicLinksAreLeftAlone) {
  std::ofstream(path("victim")) << "secret";
  std::error_code refused;
  fs::create_symlink(path("victim"), path("webpage_20240315_142530.html"), refused);
  // Where the system refuses to make links, the test is skipped rather than failed.
  if (refused) {
    GTEST_SKIP() << "this system does not let the test make symbolic links: " << refused.message();
  }
  fs::create_symlink(path("nowhere"), path("webpage_20240315_142530_1.html"));
  expect_second_run_saved_as("webpage_20240315_142530_2.html");
  EXPECT_EQ(read_file(path("victim")), "secret");
  EXPECT_FALSE(fs::exists(path("nowhere")));
}

TEST_F(SnapshotTest, ADirectoryThatCannotTakeTheFileFailsWithTheCreateMessage) {
  SnapshotWriter writer(path("missing"));
  // Writing to a missing directory raises nothing at this point. The failure surfaces only from
  // publish, as the create message with the full would-be path.
  writer.write("page");  // dropped: there is no file
  auto snapshot = std::move(writer).publish(at_142530());
  ASSERT_FALSE(snapshot.ok());
  EXPECT_EQ(snapshot.error().message(),
            "创建文件" + path("missing") + separator() + "webpage_20240315_142530.html失败");
  ASSERT_NE(snapshot.error().cause(), nullptr);
  EXPECT_EQ(snapshot.error().cause()->message(), testing_support::missing_directory_error().text);
}

TEST_F(SnapshotTest, TheDirectoryIsCheckedBeforeAnythingIsFetchedAndKeepsNothing) {
  std::ofstream(path("a file")) << "x";
  fs::create_directory(path("snaps"));
  struct Case {
    std::string directory;
    std::string reason;  // "": the directory can take the snapshot
  };
  const Case cases[] = {
      {path("snaps"), ""},
      {path("missing") + "/deeper", testing_support::missing_directory_error().text},
      {path("a file"), "not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    // An existing directory passes. A missing nested directory and a regular file each fail with
    // the same message plus the system's reason as the cause.
    auto checked = check_snapshot_directory(c.directory);
    if (c.reason.empty()) {
      EXPECT_TRUE(checked.ok()) << checked.error().message();
      continue;
    }
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error().message(), "快照目录不可用！目录：" + c.directory);
    ASSERT_NE(checked.error().cause(), nullptr);
    EXPECT_EQ(checked.error().cause()->message(), c.reason);
  }
  // Checking creates nothing: no missing directory is made and snaps stays empty.
  EXPECT_EQ(names(), (std::vector<std::string>{"a file", "snaps"}));
  EXPECT_TRUE(fs::is_empty(path("snaps")));
}

// A file size limit makes the kernel accept part of the text and then refuse
// the rest: the write fails, the file is gone at once, and later text is
// dropped. The text is larger than the writer's stage, so that it is written
// while the limit holds.
TEST_F(SnapshotTest, AFailedWriteLeavesNoFileUnderAnyName) {
  testing_support::FileSizeLimit limit(1000);
  if (!limit.active()) GTEST_SKIP() << limit.why_not();

  SnapshotWriter writer(dir());
  // The piece is kStageSize + 5000 bytes, more than the stage holds, so it reaches the file while
  // the 1000-byte limit holds and part of it is refused.
  writer.write(std::string(SnapshotWriter::kStageSize + 5000, 'a'));
  // Text written after the failure is dropped silently rather than reported here.
  writer.write("more");

  // The limit is lifted before publish, so the error it returns must be the one remembered from
  // the earlier write.
  limit.release();
  auto snapshot = std::move(writer).publish(at_142530());
  ASSERT_FALSE(snapshot.ok());
  EXPECT_EQ(snapshot.error().message(),
            "写入内容到" + path("webpage_20240315_142530.html") + "失败");
  ASSERT_NE(snapshot.error().cause(), nullptr);
  EXPECT_EQ(snapshot.error().cause()->message(),
            testing_support::FileSizeLimit::file_too_large_error().text);
  // Neither the final name nor a .part file is left behind.
  EXPECT_EQ(names(), std::vector<std::string>{});
}

TEST_F(SnapshotTest, TextSplitAcrossManySmallPiecesAndLargeOnesArrivesWhole) {
  std::string expected;
  SnapshotWriter writer(dir());
  for (std::size_t size : {std::size_t{1}, std::size_t{16384}, SnapshotWriter::kStageSize - 7,
                           std::size_t{3}, SnapshotWriter::kStageSize * 2, std::size_t{0}}) {
    // Each piece's letter comes from the total so far, so a lost or reordered piece changes the
    // content. For example, the first piece is 1 byte of a, and the next is 16384 bytes of b,
    // since 1 % 26 = 1.
    const std::string piece(size, static_cast<char>('a' + expected.size() % 26));
    expected += piece;
    writer.write(piece);
  }
  auto snapshot = std::move(writer).publish(at_142530());
  ASSERT_TRUE(snapshot.ok()) << snapshot.error().message();
  // Comparing with == inside EXPECT_TRUE keeps a failure from printing both multi-megabyte
  // strings.
  EXPECT_TRUE(read_file(snapshot.value().path) == expected);
}

// An empty directory string makes the file land in the current directory, and the reported path is
// then the bare name.
TEST_F(SnapshotTest, SavesUnderTheClocksLocalTimeInTheCurrentDirectoryAndLogsTheName) {
  // 2024-03-15 06:25:30 UTC; the name follows the local time zone, as the C
  // library's localtime gives it.
  const std::time_t at = 1710483930;
  const WallClock clock = [at] { return std::chrono::system_clock::from_time_t(at); };
  char local[32];
  // strftime returns 0 when the buffer is too small, so this guards the expected name.
  ASSERT_GT(std::strftime(local, sizeof local, "%Y%m%d_%H%M%S", std::localtime(&at)), 0u);
  const std::string name = "webpage_" + std::string(local) + ".html";

  const fs::path before = fs::current_path();
  fs::current_path(dir_.path());
  testing_support::init_logging_once();
  std::optional<Result<PageSnapshot>> snapshot;
  const auto lines = testing_support::capture_log([&] {
    SnapshotWriter writer("");
    writer.write("<html></html>");
    snapshot.emplace(save_page_snapshot(std::move(writer), clock));
  });
  // The working directory is restored before any assertion, so a failing ASSERT below cannot leave
  // it changed for later tests.
  fs::current_path(before);

  ASSERT_TRUE(snapshot->ok()) << snapshot->error().message();
  EXPECT_EQ(snapshot->value().path, name);
  EXPECT_EQ(read_file(dir_ / name), "<html></html>");
  // Exactly one log line is expected, and it names the file.
  EXPECT_EQ(testing_support::messages_of(lines),
            std::vector<std::string>{"💾 网页内容已保存到: " + name});
}

}  // namespace
}  // namespace tarlix::page
