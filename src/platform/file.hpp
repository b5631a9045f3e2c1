// Files written whole: a new file that gets its name only once complete, and
// the loop that hands a buffer to a write call until all of it is taken.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace tarlix::platform {

/// What one write call did: the bytes it accepted, or the system's error
/// number (`error` not zero) when it failed.
struct WriteOutcome {
  std::size_t written = 0;
  int error = 0;
};

/// The operating system's handle of an open file or stream.
#ifdef _WIN32
using NativeHandle = void*;  // HANDLE
#else
using NativeHandle = int;  // file descriptor
#endif

/// One write call on `handle`: hands over up to `size` bytes at `data`.
WriteOutcome write_native(NativeHandle handle, const char* data, std::size_t size);

/// One write call: hands over up to `size` bytes at `data`.
using WriteSome = std::function<WriteOutcome(const char* data, std::size_t size)>;

/// Hands all of `data` to `write_some`: after a partial write it goes on with
/// the rest, and an interrupted call is repeated. Fails with the system's
/// text for the error number, or when a call accepts nothing.
Result<void> write_all(std::string_view data, const WriteSome& write_some);

/// `name` inside `directory`: `name` itself when `directory` is "" or ends
/// in a separator, else the two joined by one separator: "/" on Linux, "\"
/// on Windows. On Windows "/" ends a directory too, and a bare drive ("C:",
/// which names that drive's current directory) is joined without one.
std::string join_path(const std::string& directory, const std::string& name);

#ifdef _WIN32
/// Changes the information of the open file `handle`
/// (SetFileInformationByHandle with the FILE_INFO_BY_HANDLE_CLASS
/// `information_class`): returns 0, or the system's error code.
using SetFileInformation = std::function<unsigned long(NativeHandle handle, int information_class,
                                                       void* information, unsigned long size)>;

/// The system's SetFileInformation.
unsigned long set_file_information(NativeHandle handle, int information_class, void* information,
                                   unsigned long size);
#endif

/// True when `path` names a directory (following symbolic links).
bool is_directory(const std::string& path);

/// Succeeds when `path` names an existing directory (symbolic links
/// followed) in which the process can create a file: it creates a NewFile
/// there (named `temporary_stem`, random letters and ".part" where the file
/// system needs a name) and drops it at once, which leaves nothing behind.
/// Fails with the system's text when `path` cannot be reached ("No such
/// file or directory"), with "not a directory" when it names something
/// else, on Windows with "the path names neither a drive nor a network
/// share" when its full path has no NT name for `publish` (nt_path.hpp),
/// or with the system's text for the file that could not be created
/// ("Permission denied", "Read-only file system").
Result<void> check_directory_for_new_files(const std::string& path,
                                           std::string_view temporary_stem);

/// A new file, written under no name (or a hidden temporary one) until
/// `publish` gives it its name, and only if that name is free: nothing that
/// exists under the name (a file, a directory, a symbolic link, dangling or
/// not) is ever followed, replaced or truncated. A file that is dropped
/// before it was published leaves nothing behind; an interrupted process may
/// leave at most a hidden temporary file. Stays open until dropped or
/// finished. Move-only.
///
/// Linux: an unnamed O_TMPFILE file, linked to its name through /proc; where
/// the file system has no O_TMPFILE, a hidden file made with O_EXCL and
/// O_NOFOLLOW, hard-linked to its name and then unlinked. Windows: a hidden
/// file made with CREATE_NEW, made visible and then renamed by handle
/// without replacing: no name is ever given to a hidden file, and only in
/// that instant is the temporary file visible. One dropped unpublished is
/// marked for deletion, and removed by name where the mark fails.
///
/// Nothing is flushed to the disk (no fsync): the file is a copy of a page
/// for the user to look at, not a record that must outlive a crash of the
/// system, and a flush would add the disk's own latency (milliseconds, on
/// a busy or network disk seconds) to every run. What the system reports
/// at all is reported: every write's result, and `finish`'s close, where
/// file systems that write later (NFS, FUSE, a quota checked late) report
/// a write that failed.
class NewFile {
 public:
  /// How a file waits for its name.
  enum class Waiting : bool {
    Unnamed,   ///< without a name where the system allows it, else as Temporary
    Temporary  ///< under a hidden temporary name
  };

  /// Creates the file in `directory` ("" for the current directory). A
  /// temporary name, where one is needed, is `temporary_stem` followed by
  /// random letters and ".part". Fails with the system's text.
  static Result<NewFile> create_in(const std::string& directory, std::string_view temporary_stem,
                                   Waiting waiting = Waiting::Unnamed);
#ifdef _WIN32
  /// As above, with every change to the file's information made through
  /// `set_information` (tests pass one that fails).
  static Result<NewFile> create_in(const std::string& directory, std::string_view temporary_stem,
                                   Waiting waiting, SetFileInformation set_information);
#endif

  NewFile(NewFile&& other) noexcept;
  NewFile& operator=(NewFile&& other) noexcept;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile();

  /// One write call on the file.
  WriteOutcome write_some(const char* data, std::size_t size);

  /// Hands all of `data` to the file: write_all with write_some. Fails as
  /// write_all does.
  Result<void> write_all(std::string_view data);

  /// Gives the file the name `path` if nothing has that name yet. Returns
  /// true when the file now has that name, false when the name was taken
  /// (the file keeps waiting for another name). Fails with the system's
  /// text for any other reason; the file then has no name but its hidden
  /// temporary one, if any (a temporary name that cannot be removed once
  /// the file has its own is a failure: the new name is taken back, so that
  /// no hidden file stays beside a published one). REQUIRES: not published
  /// yet.
  Result<bool> publish(const std::string& path);

  /// Closes the published file. Fails with the system's text when the close
  /// reports an error (a write that failed late); the name `publish` gave is
  /// then removed, if it still names this file, so that no file whose
  /// content may be incomplete is left. REQUIRES: published, not finished.
  Result<void> finish();

 private:
  NewFile(NativeHandle handle, std::string temporary_path)
      : handle_(handle), temporary_path_(std::move(temporary_path)) {}
  void close();

  NativeHandle handle_;
  std::string temporary_path_;  // "" for an unnamed file or once published
  bool published_ = false;
  std::string published_path_;  // the name `publish` gave
#ifdef _WIN32
  SetFileInformation set_information_ = set_file_information;
#endif
};

}  // namespace tarlix::platform
