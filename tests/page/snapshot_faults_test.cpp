// A write that the file system reports only when the snapshot is closed
// (NFS, FUSE, a quota checked late), scripted into close(): the snapshot
// stage fails as a write failure before its "💾" line, and no file is left.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "page/snapshot.hpp"
#include "support/log_capture.hpp"
#include "support/posix_faults.hpp"
#include "support/temporary_directory.hpp"

namespace tarlix::page {
namespace {

TEST(SnapshotFaults, AWriteReportedAtTheCloseFailsTheSnapshotBeforeItsLine) {
  testing_support::init_logging_once();
  testing_support::TemporaryDirectory dir;
  const std::time_t at = 1710483930;  // 2024-03-15 06:25:30 UTC
  const WallClock clock = [at] { return std::chrono::system_clock::from_time_t(at); };
  char local[32];
  ASSERT_GT(std::strftime(local, sizeof local, "%Y%m%d_%H%M%S", std::localtime(&at)), 0u);
  std::optional<Result<PageSnapshot>> snapshot;
  const auto lines = testing_support::capture_log([&] {
    SnapshotWriter writer(dir.path().string());
    writer.write("<html></html>");
    testing_support::fail_next_close(EDQUOT);
    snapshot.emplace(save_page_snapshot(std::move(writer), clock));
    testing_support::reset_faults();
  });
  ASSERT_FALSE(snapshot->ok());
  EXPECT_EQ(snapshot->error().message(),
            "写入内容到" + (dir / ("webpage_" + std::string(local) + ".html")) + "失败");
  ASSERT_NE(snapshot->error().cause(), nullptr);
  EXPECT_EQ(snapshot->error().cause()->message(), std::strerror(EDQUOT));
  EXPECT_EQ(testing_support::messages_of(lines), std::vector<std::string>{});  // no "💾" line
  EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarlix::page
