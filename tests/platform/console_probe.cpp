// A child program for the Windows console tests: it does one thing through
// the platform layer, as tarlix.exe would, and reports through its standard
// output or its exit status. Windows only.
//   arguments X...            writes each argument after the mode, as read
//                             from the wide command line, on a line of its own
//   set-code-pages            sets the console's input and output code pages
//                             to 850 and 437
//   code-pages                exits with (input << 16) | output code page
//   prepare-then-exit         prepares the console and returns from main
//   prepare-then-interrupt    prepares the console and presses Ctrl+C
//   prepare-then-write        prepares the console and writes a line of
//                             Chinese and an emoji to it
// A mode that did not do what it should exits with 1; one that went on
// after Ctrl+C exits with 2.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.hpp"
#include "platform/file.hpp"

namespace {

using namespace tarlix::platform;

bool console_is_utf8() { return GetConsoleCP() == CP_UTF8 && GetConsoleOutputCP() == CP_UTF8; }

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "arguments") {
    const std::vector<std::string> arguments = command_line_arguments(argc, argv);
    std::string lines;
    for (std::size_t i = 2; i < arguments.size(); ++i) lines += arguments[i] + "\n";
    return write_all(lines, StandardStream::Output).ok() ? 0 : 1;
  }
  if (mode == "set-code-pages") return SetConsoleCP(850) && SetConsoleOutputCP(437) ? 0 : 1;
  if (mode == "code-pages") return static_cast<int>((GetConsoleCP() << 16) | GetConsoleOutputCP());
  if (!prepare_console().ok()) return 1;
  if (!console_is_utf8()) return 1;
  if (mode == "prepare-then-exit") return 0;
  if (mode == "prepare-then-interrupt") {
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    Sleep(10'000);
    return 2;
  }
  if (mode == "prepare-then-write") {
    // Standard output is the console, as for a program run from a terminal.
    const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE || !SetStdHandle(STD_OUTPUT_HANDLE, console)) return 1;
    return write_all("网页 ✅ 完成\n", StandardStream::Output).ok() ? 0 : 1;
  }
  return 1;
}
