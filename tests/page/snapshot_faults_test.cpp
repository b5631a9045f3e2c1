// A write that the file system reports only when the snapshot is closed
// (NFS, FUSE, a quota checked late), scripted into close(): the snapshot
// stage fails as a write failure before its "💾" line, and no file is left.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "http/snapshot.hpp"
#include "support/log_capture.hpp"
#include "support/posix_faults.hpp"
#include "support/temporary_directory.hpp"

namespace tarlix::http {
namespace {

TEST(SnapshotFaults, AWriteReportedAtTheCloseFailsTheSnapshotBeforeItsLine) {
  testing_support::init_logging_once();
  testing_support::TemporaryDirectory dir;
  std::tm at{};
  at.tm_year = 2024 - 1900;
  at.tm_mon = 2;
  at.tm_mday = 15;
  std::optional<Result<PageSnapshot>> snapshot;
  const auto lines = testing_support::capture_log([&] {
    SnapshotWriter writer(dir.path().string());
    writer.write("<html></html>");
    testing_support::fail_next_close(EDQUOT);
    snapshot.emplace(save_page_snapshot(std::move(writer), at));
    testing_support::reset_faults();
  });
  ASSERT_FALSE(snapshot->ok());
  EXPECT_EQ(snapshot->error().message(), "写入内容到" + (dir / "webpage_20240315_000000.html") + "失败");
  ASSERT_NE(snapshot->error().cause(), nullptr);
  EXPECT_EQ(snapshot->error().cause()->message(), std::strerror(EDQUOT));
  EXPECT_EQ(testing_support::messages_of(lines), std::vector<std::string>{});  // no "💾" line
  EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarlix::http
