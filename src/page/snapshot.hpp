// The snapshot step of the page stage: the page text saved as
// webpage_<local time>.html, in the current directory or a chosen one. The
// text is written while the body is read, into a file that gets its name
// only once the page is complete, and never under a name that something
// already has.
#pragma once

#include <cstddef>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.hpp"
#include "common/result.hpp"
#include "platform/file.hpp"

namespace tarlix::page {

/// A saved snapshot: the path it was saved under (the file name, after the
/// directory when one was chosen). The file is complete and closed.
struct PageSnapshot {
  std::string path;
};

/// Checks, before anything is fetched, that `directory` ("" for the current
/// directory, which is checked as ".") can take the snapshot: an existing
/// directory in which the process can create a file
/// (platform::check_directory_for_new_files; nothing is left there). Fails
/// with "快照目录不可用！目录：{}", the directory with its control
/// characters escaped ("." for the current one), and the reason as the
/// cause. An early answer, not a promise: a directory that changes later,
/// or a file system with room for a new file but not for the page, fails
/// the snapshot as before.
Result<void> check_snapshot_directory(const std::string& directory);

/// The page text on its way to its snapshot file, which has no name yet. A
/// failure to create or write the file is kept rather than reported, so
/// that the body is still read to its end; `save_page_snapshot` reports it.
/// After a failed write the file is dropped at once and the rest of the text
/// is dropped too.
///
/// The text arrives in pieces as the transport hands the body over: up to
/// 256 KiB at a time, and far less when the network delivers little at once.
/// They are gathered in one fixed stage of kStageSize bytes and written a
/// stage at a time, so that the number of writes follows the page's size
/// and not how it was cut up on the way. Memory stays that one stage,
/// whatever the page.
class SnapshotWriter {
 public:
  /// Starts a snapshot file in `directory` ("" for the current directory).
  explicit SnapshotWriter(std::string directory);

  /// Appends `text` to the file (through the stage).
  void write(std::string_view text);

  /// Bytes gathered before they are written.
  static constexpr std::size_t kStageSize = std::size_t{1} << 20;

  /// Gives the written page its name, made from `local_time`, as
  /// save_page_snapshot describes, with the same failures; logs nothing.
  /// Ends the writer.
  Result<PageSnapshot> publish(const std::tm& local_time) &&;

 private:
  // Writes what the stage holds.
  void flush();
  // Writes `text` to the file; a failure ends the file.
  void write_through(std::string_view text);

  std::string directory_;
  std::optional<platform::NewFile> file_;
  std::unique_ptr<char[]> stage_;  // kStageSize bytes, while there is a file
  std::size_t staged_ = 0;
  std::optional<Error> create_error_;
  std::optional<Error> write_error_;
};

/// "webpage_" + `local_time` as "%Y%m%d_%H%M%S" + ".html"; a `suffix` above
/// zero goes before ".html" as "_<suffix>".
std::string snapshot_file_name(const std::tm& local_time, unsigned suffix = 0);

/// Gives the written page its name, made from the local time of `clock`'s
/// reading (platform::local_time): the first name
/// that nothing has yet of webpage_<time>.html, webpage_<time>_1.html,
/// webpage_<time>_2.html, ..., closes it, and then logs "💾 网页内容已保存到:
/// {}" with its path. Fails with "创建文件{}失败" when the file could not be
/// created or named, or "写入内容到{}失败" when a write failed (also one
/// that the system reports only at the close), {} being the path of
/// webpage_<time>.html, with the system's error as the cause; no file is
/// left then.
Result<PageSnapshot> save_page_snapshot(SnapshotWriter writer, const WallClock& clock);

/// As above, named from the wall clock's time now.
Result<PageSnapshot> save_page_snapshot(SnapshotWriter writer);

}  // namespace tarlix::page
