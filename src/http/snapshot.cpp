#include "http/snapshot.hpp"

#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "http/write_all.hpp"
#include "logging/log.hpp"

namespace tarlix {

SnapshotFile& SnapshotFile::operator=(SnapshotFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

SnapshotFile::~SnapshotFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string snapshot_file_name(const std::tm& local_time) {
  return fmt::format("webpage_{:%Y%m%d_%H%M%S}.html", local_time);
}

Result<PageSnapshot> write_snapshot(std::string file_name, std::string_view body) {
  int fd = ::open(file_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    return Error(fmt::format("创建文件{}失败", file_name),
                 Error(std::generic_category().message(errno)));
  }
  SnapshotFile file(fd);
  if (auto written = http::write_all(body, http::write_to_descriptor(fd)); !written) {
    return std::move(written).error().context(fmt::format("写入内容到{}失败", file_name));
  }
  return PageSnapshot{std::move(file_name), std::move(file)};
}

Result<PageSnapshot> save_page_snapshot(const std::string& body) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  auto snapshot = write_snapshot(snapshot_file_name(local), body);
  if (snapshot) log::info("💾 网页内容已保存到: {}", snapshot.value().file_name);
  return snapshot;
}

}  // namespace tarlix
