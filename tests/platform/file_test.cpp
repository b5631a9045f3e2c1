#include "platform/file.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tarlix::platform {
namespace {

TEST(WriteAll, ContinuesAfterPartialWritesAndRetriesInterruptedOnes) {
  std::string received;
  int calls = 0;
  auto writer = [&](const char* data, std::size_t size) {
    if (++calls % 2 == 0) return WriteOutcome{0, EINTR};
    std::size_t n = std::min<std::size_t>(size, 3);
    received.append(data, n);
    return WriteOutcome{n, 0};
  };
  const std::string text = "网页内容 with more than three bytes";
  ASSERT_TRUE(write_all(text, writer).ok());
  EXPECT_EQ(received, text);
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
  std::string received;
  auto writer = [&](const char* data, std::size_t) {
    if (!received.empty()) return WriteOutcome{0, ENOSPC};
    received.append(data, 2);
    return WriteOutcome{2, 0};
  };
  auto result = write_all("abcdef", writer);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), std::strerror(ENOSPC));
  EXPECT_EQ(received, "ab");
}

TEST(WriteAll, EmptyDataNeedsNoWrite) {
  auto writer = [](const char*, std::size_t) -> WriteOutcome {
    ADD_FAILURE() << "no write expected";
    return {0, EIO};
  };
  EXPECT_TRUE(write_all("", writer).ok());
}

TEST(OutputFile, ReportsAFullDevice) {
  auto file = OutputFile::create("/dev/full");
  if (!file) GTEST_SKIP() << "no /dev/full here";
  auto write_some = [&](const char* data, std::size_t size) {
    return file.value().write_some(data, size);
  };
  auto result = write_all("page", write_some);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), std::strerror(ENOSPC));
}

TEST(OutputFile, CreatesTruncatesAndClosesWhenDropped) {
  char pattern[] = "/tmp/tarlix-file-XXXXXX";
  int fd = ::mkstemp(pattern);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "old content", 11), 11);
  ::close(fd);
  {
    auto file = OutputFile::create(pattern);
    ASSERT_TRUE(file.ok()) << file.error().message();
    EXPECT_TRUE(file.value().is_open());
    OutputFile moved = std::move(file).value();
    EXPECT_TRUE(moved.is_open());
    auto write_some = [&](const char* data, std::size_t size) {
      return moved.write_some(data, size);
    };
    ASSERT_TRUE(write_all("new", write_some).ok());
  }
  char buffer[32] = {};
  fd = ::open(pattern, O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::read(fd, buffer, sizeof buffer), 3);
  ::close(fd);
  ::unlink(pattern);
  EXPECT_STREQ(buffer, "new");
}

TEST(OutputFile, FailsWithTheSystemsTextWhenTheNameIsADirectory) {
  auto file = OutputFile::create("/");
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(file.error().message(), std::strerror(EISDIR));
}

}  // namespace
}  // namespace tarlix::platform
