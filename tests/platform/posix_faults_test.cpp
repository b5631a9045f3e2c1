// Error paths of the POSIX platform layer that a real system seldom takes,
// with failures scripted into the system calls (support/posix_faults.hpp):
// a close that reports a write the file system made late, a temporary name
// that cannot be removed, and a standard descriptor that cannot be kept
// occupied.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/console.hpp"
#include "platform/file.hpp"
#include "support/posix_faults.hpp"
#include "support/read_file.hpp"
#include "support/temporary_directory.hpp"

namespace tarlix::platform {
namespace {

using testing_support::read_file;

class FaultTest : public ::testing::Test {
 protected:
  void TearDown() override { testing_support::reset_faults(); }
};

// A new file in `dir` holding "page", waiting as `waiting` asks.
NewFile page_file(const testing_support::TemporaryDirectory& dir, NewFile::Waiting waiting) {
  auto file = NewFile::create_in(dir.path().string(), ".t_", waiting);
  EXPECT_TRUE(file.ok()) << file.error().message();
  NewFile created = std::move(file).value();
  EXPECT_TRUE(write_all("page", [&](const char* data, std::size_t size) {
                return created.write_some(data, size);
              }).ok());
  return created;
}

class FinishTest : public FaultTest, public ::testing::WithParamInterface<NewFile::Waiting> {};

TEST_P(FinishTest, AFinishedFileKeepsItsNameAndContent) {
  testing_support::TemporaryDirectory dir;
  NewFile file = page_file(dir, GetParam());
  ASSERT_TRUE(file.publish(dir / "page.html").value());
  ASSERT_TRUE(file.finish().ok());
  EXPECT_EQ(read_file(dir / "page.html"), "page");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"page.html"});
}

TEST_P(FinishTest, AFailedCloseFailsWithTheSystemsTextAndLeavesNoFile) {
  testing_support::TemporaryDirectory dir;
  NewFile file = page_file(dir, GetParam());
  ASSERT_TRUE(file.publish(dir / "page.html").value());
  testing_support::fail_next_close(EIO);
  auto finished = file.finish();
  ASSERT_FALSE(finished.ok());
  EXPECT_EQ(finished.error().message(), std::strerror(EIO));
  EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

TEST_P(FinishTest, AFailedCloseLeavesWhatTookTheNameMeanwhile) {
  testing_support::TemporaryDirectory dir;
  NewFile file = page_file(dir, GetParam());
  ASSERT_TRUE(file.publish(dir / "page.html").value());
  std::filesystem::remove(dir / "page.html");
  std::ofstream(dir / "page.html") << "someone else's";
  testing_support::fail_next_close(EIO);
  EXPECT_FALSE(file.finish().ok());
  EXPECT_EQ(read_file(dir / "page.html"), "someone else's");
}

INSTANTIATE_TEST_SUITE_P(Waiting, FinishTest,
                         ::testing::Values(NewFile::Waiting::Unnamed, NewFile::Waiting::Temporary),
                         [](const auto& case_info) {
                           return case_info.param == NewFile::Waiting::Unnamed ? "Unnamed"
                                                                               : "Temporary";
                         });

TEST_F(FaultTest, ATemporaryNameThatCannotBeRemovedTakesBackThePublishedOne) {
  testing_support::TemporaryDirectory dir;
  {
    NewFile file = page_file(dir, NewFile::Waiting::Temporary);
    testing_support::fail_next_unlink(".part", EACCES);
    auto published = file.publish(dir / "page.html");
    ASSERT_FALSE(published.ok());
    EXPECT_EQ(published.error().message(), std::strerror(EACCES));
    const std::vector<std::string> names = dir.names();
    ASSERT_EQ(names.size(), 1u);  // the temporary alone, until the file is dropped
    EXPECT_TRUE(names[0].ends_with(".part")) << names[0];
  }
  EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

TEST_F(FaultTest, ATemporaryNameRemovedByAnotherHandIsNoFailure) {
  testing_support::TemporaryDirectory dir;
  NewFile file = page_file(dir, NewFile::Waiting::Temporary);
  testing_support::fail_next_unlink(".part", ENOENT);
  auto published = file.publish(dir / "page.html");
  ASSERT_TRUE(published.ok()) << published.error().message();
  EXPECT_TRUE(published.value());
  EXPECT_EQ(read_file(dir / "page.html"), "page");
}

// The open descriptors above 2 (the test runner holds some).
std::vector<int> descriptors_above_standard() {
  std::vector<int> open;
  for (int fd = 3; fd < 256; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) open.push_back(fd);
  }
  return open;
}

// Runs in a child process: closes standard output, scripts `fault`, and
// prepares the console. Exits 0 when the outcome is `expected` (the error's
// message and its cause's, or "" for success), descriptor 1 is then
// occupied exactly when it succeeded, and no other descriptor was left
// open; 1 otherwise.
enum class ConsoleFault { None, OpenFails, OpenMoved, OpenMovedDup2Fails };

[[noreturn]] void prepare_without_standard_output(ConsoleFault fault, const std::string& expected) {
  close(1);
  const std::vector<int> before = descriptors_above_standard();
  switch (fault) {
    case ConsoleFault::None:
      break;
    case ConsoleFault::OpenFails:
      testing_support::fail_next_open("/dev/null", ENFILE);
      break;
    case ConsoleFault::OpenMoved:
      testing_support::move_next_open("/dev/null");
      break;
    case ConsoleFault::OpenMovedDup2Fails:
      testing_support::move_next_open("/dev/null");
      testing_support::fail_next_dup2(EBUSY);
      break;
  }
  const Result<void> prepared = prepare_console();
  std::string outcome;
  if (!prepared.ok()) {
    outcome = prepared.error().message() + " / " +
              (prepared.error().cause() ? prepared.error().cause()->message() : "");
  }
  const bool occupied = fcntl(1, F_GETFD) != -1;
  const bool nothing_left = descriptors_above_standard() == before;
  std::_Exit(outcome == expected && occupied == prepared.ok() && nothing_left ? 0 : 1);
}

TEST(PrepareConsoleFaults, AStandardDescriptorThatCannotBeOccupiedFailsTheStart) {
  const std::string unoccupied =
      "standard descriptor 1 was closed and could not be kept occupied / ";
  EXPECT_EXIT(prepare_without_standard_output(ConsoleFault::None, ""), ::testing::ExitedWithCode(0),
              "");
  EXPECT_EXIT(prepare_without_standard_output(ConsoleFault::OpenMoved, ""),
              ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      prepare_without_standard_output(ConsoleFault::OpenFails, unoccupied + std::strerror(ENFILE)),
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(prepare_without_standard_output(ConsoleFault::OpenMovedDup2Fails,
                                              unoccupied + std::strerror(EBUSY)),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tarlix::platform
