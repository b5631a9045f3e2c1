#include "platform/console.hpp"

#include <cstdlib>
#include <initializer_list>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tarlix::platform {
namespace {

// Runs in a child process: starts without the standard streams named by
// `closed`, prepares the console, then opens a file as a stage would. Exits
// 0 when the file got a descriptor of its own above 2 and writes to the
// streams that had been closed did not reach it; otherwise exits with the
// number of the failed check.
[[noreturn]] void open_a_file_after_closing(std::initializer_list<int> closed) {
  for (int fd : closed) close(fd);
  if (!prepare_console().ok()) std::_Exit(9);
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) std::_Exit(10 + fd);
  }
  char path[] = "/tmp/tarlix-console-XXXXXX";
  const int file = mkstemp(path);
  if (file < 0) std::_Exit(20);
  unlink(path);
  if (file <= 2) std::_Exit(21);
  for (int fd : closed) (void)!write(fd, "a log line\n", 11);
  if (lseek(file, 0, SEEK_END) != 0) std::_Exit(22);
  std::_Exit(0);
}

TEST(PrepareConsole, ClosedStandardStreamsAreNotTakenOverByFilesOpenedLater) {
  EXPECT_EXIT(open_a_file_after_closing({0, 1, 2}), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(open_a_file_after_closing({2}), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(open_a_file_after_closing({1}), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(open_a_file_after_closing({0, 2}), ::testing::ExitedWithCode(0), "");
}

TEST(PrepareConsole, LeavesOpenStandardStreamsAlone) {
  struct stat before {};
  ASSERT_EQ(fstat(2, &before), 0);
  ASSERT_TRUE(prepare_console().ok());
  struct stat after {};
  ASSERT_EQ(fstat(2, &after), 0);
  EXPECT_EQ(before.st_dev, after.st_dev);
  EXPECT_EQ(before.st_ino, after.st_ino);
}

}  // namespace
}  // namespace tarlix::platform
