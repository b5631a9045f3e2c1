#include "platform/console.hpp"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cstdlib>

#include "platform/wide_text.hpp"
#else
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/system_error.hpp"
#endif

namespace tarlix::platform {

#ifdef _WIN32

namespace {

// The console's code pages before prepare_console switched them to UTF-8;
// 0 while nothing is to be restored. The console is shared with the
// shell that started the program, which would otherwise be left with
// UTF-8.
std::atomic<UINT> g_saved_input_code_page{0};
std::atomic<UINT> g_saved_output_code_page{0};

void restore_code_pages() {
  if (const UINT input = g_saved_input_code_page.exchange(0); input != 0) SetConsoleCP(input);
  if (const UINT output = g_saved_output_code_page.exchange(0); output != 0) {
    SetConsoleOutputCP(output);
  }
}

// Runs on a thread of its own when Ctrl+C or Ctrl+Break is pressed or the
// console window is closed. Returning FALSE leaves the event to the next
// handler, the system's, which ends the process.
BOOL WINAPI on_console_event(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    restore_code_pages();
  }
  return FALSE;
}

}  // namespace

Result<void> prepare_console() {
  // Without a console (output to a file or a pipe) both code pages read 0
  // and there is nothing to switch.
  const UINT input = GetConsoleCP();
  const UINT output = GetConsoleOutputCP();
  if (input == 0 && output == 0) return {};
  if (input != CP_UTF8 && SetConsoleCP(CP_UTF8)) g_saved_input_code_page = input;
  if (output != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) g_saved_output_code_page = output;
  static const bool registered = [] {
    std::atexit(restore_code_pages);
    SetConsoleCtrlHandler(on_console_event, TRUE);
    return true;
  }();
  (void)registered;
  return {};
}

std::vector<std::string> command_line_arguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (wide == nullptr) return args;
  for (int i = 0; i < count; ++i) args.push_back(to_utf8_keeping_unpaired_surrogates(wide[i]));
  LocalFree(wide);
  return args;
}

WriteOutcome write_standard_output(const char* data, std::size_t size) {
  return write_native(GetStdHandle(STD_OUTPUT_HANDLE), data, size);
}

WriteOutcome write_standard_error(const char* data, std::size_t size) {
  return write_native(GetStdHandle(STD_ERROR_HANDLE), data, size);
}

#else

namespace {

// A standard stream that was closed when the process started leaves its
// descriptor free, and the next file or socket the process opens would take
// it: log lines or the report would then be written into that file or
// connection. Each closed one is opened on the null device instead, for
// reading only, so that a write to it still fails (EBADF) as a write to a
// closed stream does: a report that cannot be written is not taken for
// written. Descriptors are handed out lowest first, so filling 0, 1 and 2 in
// order puts each on its own number; the move to the right number is only
// for a descriptor that another thread took meanwhile.
Result<void> occupy_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const auto unoccupied = [fd](int code) {
      return Error("standard descriptor " + std::to_string(fd) +
                       " was closed and could not be kept occupied",
                   Error(system_error_text(code)));
    };
    const int opened = open("/dev/null", O_RDONLY);
    if (opened < 0) return unoccupied(errno);
    if (opened != fd) {
      const int moved = dup2(opened, fd);
      const int code = errno;
      close(opened);
      if (moved != fd) return unoccupied(code);
    }
  }
  return {};
}

}  // namespace

Result<void> prepare_console() {
  std::signal(SIGPIPE, SIG_IGN);
  return occupy_closed_standard_descriptors();
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

WriteOutcome write_standard_output(const char* data, std::size_t size) {
  return write_native(STDOUT_FILENO, data, size);
}

WriteOutcome write_standard_error(const char* data, std::size_t size) {
  return write_native(STDERR_FILENO, data, size);
}

#endif

Result<void> write_all(std::string_view data, StandardStream stream) {
  return write_all(data,
                   stream == StandardStream::Output ? write_standard_output : write_standard_error);
}

}  // namespace tarlix::platform
