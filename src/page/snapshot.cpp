#include "page/snapshot.hpp"

#include <cstring>
#include <memory>
#include <utility>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "logging/log.hpp"
#include "platform/clock.hpp"
#include "text/escape.hpp"

namespace tarlix::page {

namespace {

// The hidden temporary name of a snapshot, where the file system needs one.
constexpr std::string_view kTemporaryStem = ".webpage_";

// Names tried before giving up: webpage_<time>.html and _1 up to this.
constexpr unsigned kLastSuffix = 9999;

}  // namespace

SnapshotWriter::SnapshotWriter(std::string directory) : directory_(std::move(directory)) {
  auto file = platform::NewFile::create_in(directory_, kTemporaryStem);
  if (file) {
    file_.emplace(std::move(file).value());
    stage_ = std::make_unique_for_overwrite<char[]>(kStageSize);
  } else {
    create_error_.emplace(std::move(file).error());
  }
}

void SnapshotWriter::write(std::string_view text) {
  if (!file_) return;
  if (staged_ + text.size() <= kStageSize) {
    std::memcpy(stage_.get() + staged_, text.data(), text.size());
    staged_ += text.size();
    return;
  }
  flush();
  if (text.size() >= kStageSize) {
    write_through(text);
  } else {
    std::memcpy(stage_.get(), text.data(), text.size());
    staged_ = text.size();
  }
}

void SnapshotWriter::flush() {
  if (staged_ == 0) return;
  write_through(std::string_view(stage_.get(), staged_));
  staged_ = 0;
}

void SnapshotWriter::write_through(std::string_view text) {
  if (!file_) return;
  auto written = file_->write_all(text);
  if (!written) {
    write_error_.emplace(std::move(written).error());
    file_.reset();  // closed at once, and gone
  }
}

Result<PageSnapshot> SnapshotWriter::publish(const std::tm& local_time) && {
  flush();
  const std::string path = platform::join_path(directory_, snapshot_file_name(local_time));
  if (create_error_) return std::move(*create_error_).context(fmt::format("创建文件{}失败", path));
  if (write_error_) return std::move(*write_error_).context(fmt::format("写入内容到{}失败", path));
  for (unsigned suffix = 0; suffix <= kLastSuffix; ++suffix) {
    std::string candidate =
        suffix == 0 ? path
                    : platform::join_path(directory_, snapshot_file_name(local_time, suffix));
    auto published = file_->publish(candidate);
    if (!published)
      return std::move(published).error().context(fmt::format("创建文件{}失败", path));
    if (!published.value()) continue;
    if (auto closed = file_->finish(); !closed) {
      return std::move(closed).error().context(fmt::format("写入内容到{}失败", path));
    }
    return PageSnapshot{std::move(candidate)};
  }
  return Error(fmt::format("创建文件{}失败", path),
               Error(fmt::format("every name up to suffix _{} is taken", kLastSuffix)));
}

Result<void> check_snapshot_directory(const std::string& directory) {
  const std::string checked = directory.empty() ? std::string(".") : directory;
  if (auto usable = platform::check_directory_for_new_files(checked, kTemporaryStem); !usable) {
    return std::move(usable).error().context("快照目录不可用！目录：" +
                                             text::escape_controls(checked));
  }
  return {};
}

std::string snapshot_file_name(const std::tm& local_time, unsigned suffix) {
  if (suffix == 0) return fmt::format("webpage_{:%Y%m%d_%H%M%S}.html", local_time);
  return fmt::format("webpage_{:%Y%m%d_%H%M%S}_{}.html", local_time, suffix);
}

Result<PageSnapshot> save_page_snapshot(SnapshotWriter writer, const WallClock& clock) {
  auto snapshot = std::move(writer).publish(platform::local_time(clock()));
  // The path is the program's own: the directory the user chose and a name
  // made from the local time.
  if (snapshot) log::info("💾 网页内容已保存到: {}", log::made(snapshot.value().path));
  return snapshot;
}

Result<PageSnapshot> save_page_snapshot(SnapshotWriter writer) {
  return save_page_snapshot(std::move(writer), platform::wall_clock_now);
}

}  // namespace tarlix::page
