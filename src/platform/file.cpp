#include "platform/file.hpp"

#include <cerrno>
#include <random>
#include <utility>

#include "platform/system_error.hpp"
#include "text/ascii.hpp"

#ifdef _WIN32
#include <windows.h>

#include <optional>
#include <vector>

#include "platform/nt_path.hpp"
#include "platform/wide_text.hpp"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarlix::platform {

namespace {

#ifdef _WIN32
const NativeHandle kClosed = INVALID_HANDLE_VALUE;
bool interrupted(int) { return false; }
#else
const NativeHandle kClosed = -1;
bool interrupted(int error) { return error == EINTR; }
#endif

Error system_error(int code) { return Error(system_error_text(code)); }

// Why a path that exists is no place for new files.
constexpr std::string_view kNotADirectory = "not a directory";
#ifdef _WIN32
constexpr std::string_view kNoNativeName = "the path names neither a drive nor a network share";
#endif

// `stem`, eight random lower-case letters and ".part".
std::string temporary_name(std::string_view stem) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz";
  std::random_device random;
  std::string name(stem);
  for (int i = 0; i < 8; ++i) name += kLetters[random() % 26];
  return name + ".part";
}

// Tries a few random temporary names, in case one is taken.
constexpr int kTemporaryAttempts = 16;

}  // namespace

std::string join_path(const std::string& directory, const std::string& name) {
#ifdef _WIN32
  constexpr char kSeparator = '\\';
  const bool ends_directory =
      directory.empty() || directory.back() == '/' || directory.back() == '\\' ||
      (directory.size() == 2 && directory[1] == ':' && text::is_ascii_alpha(directory[0]));
#else
  constexpr char kSeparator = '/';
  const bool ends_directory = directory.empty() || directory.back() == '/';
#endif
  return ends_directory ? directory + name : directory + kSeparator + name;
}

Result<void> write_all(std::string_view data, const WriteSome& write_some) {
  while (!data.empty()) {
    WriteOutcome outcome = write_some(data.data(), data.size());
    if (outcome.error != 0 && interrupted(outcome.error)) continue;
    if (outcome.error != 0) return system_error(outcome.error);
    if (outcome.written == 0) return Error("the file accepted no more bytes");
    if (outcome.written > data.size())
      return Error("a write reported more bytes than it was given");
    data.remove_prefix(outcome.written);
  }
  return {};
}

#ifdef _WIN32

namespace {

constexpr DWORD kSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

WriteOutcome write_native(NativeHandle handle, const char* data, std::size_t size) {
  DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  DWORD written = 0;
  if (!WriteFile(handle, data, chunk, &written, nullptr)) {
    return {0, static_cast<int>(GetLastError())};
  }
  return {written, 0};
}

bool is_directory(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(to_wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

unsigned long set_file_information(NativeHandle handle, int information_class, void* information,
                                   unsigned long size) {
  if (SetFileInformationByHandle(handle, static_cast<FILE_INFO_BY_HANDLE_CLASS>(information_class),
                                 information, size)) {
    return 0;
  }
  return GetLastError();
}

namespace {

// `path` in the form the native API takes: its full path as an NT name
// (nt_path.hpp). A rename by handle takes the new name as it is, without
// the conversions that the path-based calls apply to relative paths,
// forward slashes and the "\\?\" and UNC forms.
Result<std::wstring> native_path(const std::string& path) {
  const std::wstring wide = to_wide(path);
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  for (;;) {
    if (size == 0) return system_error(static_cast<int>(GetLastError()));
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (length < size) {
      full.resize(length);
      std::optional<std::wstring> native = nt_path_of(full);
      if (!native) return Error(std::string(kNoNativeName));
      return std::move(*native);
    }
    size = length;  // the path grew meanwhile (the current directory changed)
  }
}

Result<void> existing_directory(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(to_wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return system_error(static_cast<int>(GetLastError()));
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return Error(std::string(kNotADirectory));
  // Files get their names by a rename that takes the NT name: a directory
  // whose files have none is refused here, before anything is written.
  if (auto native = native_path(join_path(path, "name")); !native) {
    return std::move(native).error();
  }
  return {};
}

}  // namespace

Result<NewFile> NewFile::create_in(const std::string& directory, std::string_view temporary_stem,
                                   Waiting waiting) {
  return create_in(directory, temporary_stem, waiting, set_file_information);
}

Result<NewFile> NewFile::create_in(const std::string& directory, std::string_view temporary_stem,
                                   Waiting, SetFileInformation set_information) {
  DWORD code = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < kTemporaryAttempts && code == ERROR_FILE_EXISTS; ++attempt) {
    std::string path = join_path(directory, temporary_name(temporary_stem));
    // DELETE access lets the file be renamed, or marked for deletion, by
    // handle. Sharing writes and deletion lets `publish` open it once more
    // without DELETE access.
    HANDLE handle = CreateFileW(to_wide(path).c_str(), GENERIC_WRITE | DELETE, kSharing, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      NewFile file(handle, std::move(path));
      file.set_information_ = std::move(set_information);
      return file;
    }
    code = GetLastError();
  }
  return system_error(static_cast<int>(code));
}

Result<bool> NewFile::publish(const std::string& path) {
  auto target = native_path(path);
  if (!target) return std::move(target).error();
  const std::wstring& name = target.value();
  // Shown like any other file before it gets its name, so that a published
  // file is never hidden: a failure here leaves the file unnamed. Zero times
  // mean "unchanged".
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (const unsigned long code = set_information_(handle_, FileBasicInfo, &basic, sizeof basic);
      code != 0) {
    return system_error(static_cast<int>(code));
  }
  // FILE_RENAME_INFO ends in an array that holds the new name; the buffer
  // has room for the name and a terminating NUL. It is made of whole,
  // zeroed FILE_RENAME_INFOs (at least one), so that it is aligned for one.
  const std::size_t size = sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t);
  std::vector<FILE_RENAME_INFO> buffer(1 + (size - 1) / sizeof(FILE_RENAME_INFO));
  FILE_RENAME_INFO* rename = buffer.data();
  rename->ReplaceIfExists = FALSE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::copy(name.begin(), name.end(), rename->FileName);
  if (const unsigned long code =
          set_information_(handle_, FileRenameInfo, rename, static_cast<unsigned long>(size));
      code != 0) {
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return false;
    return system_error(static_cast<int>(code));
  }
  published_ = true;
  published_path_ = path;
  temporary_path_.clear();
  // Programs that open a file without sharing its deletion (most do) could
  // not read it while a handle with DELETE access is open: the rest is
  // written through a handle without it (at the end, where the first one
  // stopped), when the system gives one.
  const HANDLE plain = ReOpenFile(handle_, GENERIC_WRITE, kSharing, 0);
  LARGE_INTEGER start{};
  if (plain != INVALID_HANDLE_VALUE && SetFilePointerEx(plain, start, nullptr, FILE_END)) {
    CloseHandle(handle_);
    handle_ = plain;
  } else if (plain != INVALID_HANDLE_VALUE) {
    CloseHandle(plain);
  }
  return true;
}

Result<void> NewFile::finish() {
  if (CloseHandle(std::exchange(handle_, kClosed))) return {};
  const DWORD code = GetLastError();
  DeleteFileW(to_wide(published_path_).c_str());
  return system_error(static_cast<int>(code));
}

void NewFile::close() {
  if (handle_ == kClosed) return;
  bool marked = published_;
  if (!published_) {
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    marked = set_information_(handle_, FileDispositionInfo, &dispose, sizeof dispose) == 0;
  }
  CloseHandle(handle_);
  handle_ = kClosed;
  // Without the mark the file outlives its handle: removed by name instead.
  if (!marked && !temporary_path_.empty()) DeleteFileW(to_wide(temporary_path_).c_str());
}

#else

WriteOutcome write_native(NativeHandle fd, const char* data, std::size_t size) {
  ssize_t n = ::write(fd, data, size);
  if (n < 0) return {0, errno};
  return {static_cast<std::size_t>(n), 0};
}

bool is_directory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

namespace {

Result<void> existing_directory(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return system_error(errno);
  if (!S_ISDIR(status.st_mode)) return Error(std::string(kNotADirectory));
  return {};
}

// Removes the name `path` if it still names `file` (as fstat saw it), and
// not something that took the name meanwhile.
void unlink_if_same_file(const std::string& path, const struct stat& file) {
  struct stat named {};
  if (::lstat(path.c_str(), &named) == 0 && named.st_dev == file.st_dev &&
      named.st_ino == file.st_ino) {
    ::unlink(path.c_str());
  }
}

// The name under which the kernel shows an open descriptor; linking it with
// AT_SYMLINK_FOLLOW gives an unnamed file a name without privileges.
std::string descriptor_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool has_descriptor_paths() { return ::access("/proc/self/fd", X_OK) == 0; }

// Errors by which a file system or kernel says it has no O_TMPFILE.
bool lacks_unnamed_files(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

}  // namespace

Result<NewFile> NewFile::create_in(const std::string& directory, std::string_view temporary_stem,
                                   Waiting waiting) {
  const std::string where = directory.empty() ? std::string(".") : directory;
  if (waiting == Waiting::Unnamed && has_descriptor_paths()) {
    const int fd = ::open(where.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) return NewFile(fd, std::string());
    if (!lacks_unnamed_files(errno)) return system_error(errno);
  }
  int code = EEXIST;
  for (int attempt = 0; attempt < kTemporaryAttempts && code == EEXIST; ++attempt) {
    std::string path = join_path(directory, temporary_name(temporary_stem));
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) return NewFile(fd, std::move(path));
    code = errno;
  }
  return system_error(code);
}

Result<bool> NewFile::publish(const std::string& path) {
  const int linked = temporary_path_.empty() ? ::linkat(AT_FDCWD, descriptor_path(handle_).c_str(),
                                                        AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW)
                                             : ::link(temporary_path_.c_str(), path.c_str());
  if (linked != 0) {
    if (errno == EEXIST) return false;
    return system_error(errno);
  }
  // The hidden name must go, or it would stay beside the published one for
  // good (a name someone else removed is gone all the same).
  if (!temporary_path_.empty() && ::unlink(temporary_path_.c_str()) != 0 && errno != ENOENT) {
    const int code = errno;
    struct stat file {};
    if (::fstat(handle_, &file) == 0) unlink_if_same_file(path, file);
    return system_error(code);
  }
  temporary_path_.clear();
  published_ = true;
  published_path_ = path;
  return true;
}

Result<void> NewFile::finish() {
  struct stat file {};
  const bool known = ::fstat(handle_, &file) == 0;
  // Linux releases the descriptor whatever close() reports, so it is never
  // closed twice.
  const int closed = ::close(std::exchange(handle_, kClosed));
  if (closed == 0) return {};
  const int code = errno;
  if (known) unlink_if_same_file(published_path_, file);
  return system_error(code);
}

void NewFile::close() {
  if (handle_ == kClosed) return;
  ::close(handle_);
  if (!temporary_path_.empty()) ::unlink(temporary_path_.c_str());
  handle_ = kClosed;
}

#endif

Result<void> check_directory_for_new_files(const std::string& path,
                                           std::string_view temporary_stem) {
  if (auto usable = existing_directory(path); !usable) return usable;
  auto probe = NewFile::create_in(path, temporary_stem);
  if (!probe) return std::move(probe).error();
  return {};  // the probe is dropped, and with it the file
}

NewFile::NewFile(NewFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)),
      temporary_path_(std::move(other.temporary_path_)),
      published_(other.published_),
      published_path_(std::move(other.published_path_)) {
  other.temporary_path_.clear();
#ifdef _WIN32
  set_information_ = other.set_information_;
#endif
}

NewFile& NewFile::operator=(NewFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, kClosed);
    temporary_path_ = std::move(other.temporary_path_);
    other.temporary_path_.clear();
    published_ = other.published_;
    published_path_ = std::move(other.published_path_);
#ifdef _WIN32
    set_information_ = other.set_information_;
#endif
  }
  return *this;
}

NewFile::~NewFile() { close(); }

WriteOutcome NewFile::write_some(const char* data, std::size_t size) {
  return write_native(handle_, data, size);
}

Result<void> NewFile::write_all(std::string_view data) {
  return platform::write_all(
      data, [this](const char* bytes, std::size_t size) { return write_some(bytes, size); });
}

}  // namespace tarlix::platform
