// The process's console, standard streams and command line, in UTF-8 on
// every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "platform/file.hpp"

namespace tarlix::platform {

/// Prepares standard output and standard error for UTF-8 text. On Windows,
/// when the process has a console, its input and output code pages become
/// UTF-8 until the process exits, also through Ctrl+C, Ctrl+Break or the
/// closing of the console window, when the old ones are put back (the
/// console is shared with the shell that started the program). Elsewhere a
/// closed pipe no longer kills the process (writes to it fail instead), and
/// a standard stream that the process was started without is opened on the
/// null device for reading only, so that no file or socket opened later
/// takes its descriptor and writes to it still fail. Call first. Fails when
/// such a descriptor cannot be occupied ("standard descriptor 1 was closed
/// and could not be kept occupied", the system's error as the cause): the
/// run must then open no file, or the file could take that descriptor.
Result<void> prepare_console();

/// The command-line arguments, the program's name first, as UTF-8 text. On
/// Windows they are read from the wide command line (`argc` and `argv` are
/// not used); an argument that is not valid UTF-16 (an unpaired surrogate)
/// comes out as text that is not valid UTF-8, as an argument that is not
/// valid UTF-8 does on Linux, so that the argument check refuses it.
std::vector<std::string> command_line_arguments(int argc, char** argv);

/// One write call on standard output, in binary mode: the bytes go out as
/// they are, with no line-ending conversion (on Windows through WriteFile,
/// never the C library). Fails (`error` set) when the process has no
/// standard output. Use with `write_all`.
WriteOutcome write_standard_output(const char* data, std::size_t size);

/// One write call on standard error, in binary mode.
WriteOutcome write_standard_error(const char* data, std::size_t size);

/// The two standard streams the program writes to.
enum class StandardStream : std::uint8_t { Output, Error };

/// Hands all of `data` to `stream`: write_all with write_standard_output or
/// write_standard_error. Fails as write_all does (on a stream the process
/// was started without: "Bad file descriptor" on Linux).
Result<void> write_all(std::string_view data, StandardStream stream);

}  // namespace tarlix::platform
