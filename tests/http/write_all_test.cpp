#include "http/write_all.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tarlix::http {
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

TEST(WriteToDescriptor, ReportsAFullDevice) {
  int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << "no /dev/full here";
  auto result = write_all("page", write_to_descriptor(fd));
  ::close(fd);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), std::strerror(ENOSPC));
}

}  // namespace
}  // namespace tarlix::http
