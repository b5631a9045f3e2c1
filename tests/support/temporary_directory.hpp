// A scratch directory of a test's own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarlix::testing_support {

/// A new, empty directory under the system's temporary directory, removed
/// with everything in it when the object ends. Creation failures fail the
/// current test (`path()` is then empty).
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

  /// `name` inside the directory, as text: the two joined by "/", which
  /// every system takes.
  std::string operator/(const std::string& name) const { return path_.string() + "/" + name; }

  /// The names of the entries in the directory, sorted.
  std::vector<std::string> names() const;

 private:
  std::filesystem::path path_;
};

}  // namespace tarlix::testing_support
