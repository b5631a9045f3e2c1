// The whole content of a file, for tests that check what was written or
// that read reference data.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace tarlix::testing_support {

/// The bytes of the file at `path`, unchanged (binary mode). A file that
/// cannot be opened fails the current test and gives "".
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot open " << path.string();
    return {};
  }
  // Through rdbuf(): g++ sees a possible null pointer in the inlined
  // istreambuf_iterator loop (-Wnull-dereference).
  std::ostringstream content;
  content << in.rdbuf();
  return std::move(content).str();
}

}  // namespace tarlix::testing_support
