// The Windows console and command line, seen as a user meets them: a child
// program (console_probe.cpp, built beside this test) started with a wide
// command line, with its output in a pipe or in a console of its own (a
// pseudo console, as a terminal gives it).
#include "platform/console.hpp"

#include <windows.h>

#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

namespace tarlix::platform {
namespace {

constexpr DWORD kWaitMilliseconds = 30'000;

// The probe program, in the folder of this test program.
std::wstring probe_command(const std::wstring& arguments) {
  std::wstring path(MAX_PATH, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  path.resize(path.find_last_of(L"\\/") + 1);
  return L"\"" + path + L"platform_console_probe.exe\" " + arguments;
}

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Handle& operator=(Handle&&) = delete;
  ~Handle() { reset(); }
  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }
  void reset() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// Everything from `pipe` until no one holds its write end any more.
std::string read_to_end(HANDLE pipe) {
  std::string text;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
  return text;
}

// Waits for `process` and returns its exit status; fails the test when it
// does not end in time.
DWORD wait_for(const PROCESS_INFORMATION& process) {
  Handle thread(process.hThread);
  Handle owned(process.hProcess);
  EXPECT_EQ(WaitForSingleObject(process.hProcess, kWaitMilliseconds), WAIT_OBJECT_0);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  return status;
}

struct Finished {
  DWORD status = 0;
  std::string output;
};

// Runs the probe with `arguments`, its standard output and error in one
// pipe, or with no standard output at all when `with_output` is false.
Finished run_probe(const std::wstring& arguments, bool with_output = true) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  Handle read_end;
  Handle write_end;
  if (!CreatePipe(read_end.out(), write_end.out(), &inheritable, 0)) {
    ADD_FAILURE() << "no pipe";
    return {};
  }
  SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = with_output ? write_end.get() : nullptr;
  startup.hStdError = write_end.get();
  std::wstring command = probe_command(arguments);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    ADD_FAILURE() << "the probe did not start: " << GetLastError();
    return {};
  }
  write_end.reset();
  Finished finished;
  finished.output = read_to_end(read_end.get());
  finished.status = wait_for(process);
  return finished;
}

// A console of its own, in which probes run one after the other, sharing
// its code pages as the programs started from one terminal do. What it
// shows arrives on its output pipe as UTF-8 with terminal control sequences.
class PseudoConsole {
 public:
  PseudoConsole() {
    Handle input_read;
    Handle output_write;
    if (!CreatePipe(input_read.out(), input_write_.out(), nullptr, 0) ||
        !CreatePipe(output_read_.out(), output_write.out(), nullptr, 0)) {
      return;
    }
    created_ = SUCCEEDED(
        CreatePseudoConsole({80, 25}, input_read.get(), output_write.get(), 0, &console_));
    // The console keeps its own copies of the pipe ends it was given.
    if (created_) reader_ = std::thread([this] { shown_ = read_to_end(output_read_.get()); });
  }
  ~PseudoConsole() { (void)close(); }
  PseudoConsole(const PseudoConsole&) = delete;
  PseudoConsole& operator=(const PseudoConsole&) = delete;

  bool created() const { return created_; }

  /// Runs the probe with `arguments` in this console and returns its exit
  /// status once it has ended.
  DWORD run(const std::wstring& arguments) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::string storage(size, '\0');
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    InitializeProcThreadAttributeList(attributes, 1, 0, &size);
    UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console_,
                              sizeof console_, nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    // None of this process's standard handles: nothing the probe writes
    // may bypass the console.
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.lpAttributeList = attributes;
    std::wstring command = probe_command(arguments);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                                        EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                        &startup.StartupInfo, &process);
    DeleteProcThreadAttributeList(attributes);
    if (!started) {
      ADD_FAILURE() << "the probe did not start: " << GetLastError();
      return ~DWORD{0};
    }
    return wait_for(process);
  }

  /// Closes the console and returns everything it showed.
  std::string close() {
    if (console_ != nullptr) ClosePseudoConsole(console_);
    console_ = nullptr;
    if (reader_.joinable()) reader_.join();
    return shown_;
  }

 private:
  Handle input_write_;
  Handle output_read_;
  HPCON console_ = nullptr;
  bool created_ = false;
  std::thread reader_;
  std::string shown_;
};

// The code pages that "set-code-pages" sets, as "code-pages" reports them.
constexpr DWORD kCodePages850And437 = (850u << 16) | 437u;

TEST(WindowsConsole, CodePagesAreUtf8WhileTheProgramRunsAndRestoredWhenItReturns) {
  PseudoConsole console;
  ASSERT_TRUE(console.created());
  ASSERT_EQ(console.run(L"set-code-pages"), 0u);
  ASSERT_EQ(console.run(L"code-pages"), kCodePages850And437);
  EXPECT_EQ(console.run(L"prepare-then-exit"), 0u) << "not UTF-8 while running";
  EXPECT_EQ(console.run(L"code-pages"), kCodePages850And437);
}

TEST(WindowsConsole, CodePagesAreRestoredWhenCtrlCEndsTheProgram) {
  PseudoConsole console;
  ASSERT_TRUE(console.created());
  ASSERT_EQ(console.run(L"set-code-pages"), 0u);
  const DWORD status = console.run(L"prepare-then-interrupt");
  EXPECT_NE(status, 1u) << "not UTF-8 while running";
  EXPECT_NE(status, 2u) << "Ctrl+C did not end the program";
  EXPECT_EQ(console.run(L"code-pages"), kCodePages850And437);
}

TEST(WindowsConsole, TextWrittenToTheConsoleShowsAsUtf8) {
  PseudoConsole console;
  ASSERT_TRUE(console.created());
  ASSERT_EQ(console.run(L"set-code-pages"), 0u);
  ASSERT_EQ(console.run(L"prepare-then-write"), 0u);
  const std::string shown = console.close();
  // 网页 ✅ 完成
  EXPECT_NE(shown.find("\xE7\xBD\x91\xE9\xA1\xB5"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\xE2\x9C\x85"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\xE5\xAE\x8C\xE6\x88\x90"), std::string::npos) << shown;
}

TEST(WindowsCommandLine, ArgumentsArriveAsUtf8AndAnUnpairedSurrogateStaysInvalid) {
  const Finished finished = run_probe(
      L"arguments https://\u4F8B\u5B50.\u6D4B\u8BD5/ \"two words\" \xD800tail x\xDC00 "
      L"\U0001F600 \"\"");
  EXPECT_EQ(finished.status, 0u);
  // Bare line feeds: nothing is added on the way to the pipe.
  EXPECT_EQ(finished.output,
            "https://\xE4\xBE\x8B\xE5\xAD\x90.\xE6\xB5\x8B\xE8\xAF\x95/\n"
            "two words\n"
            "\xED\xA0\x80tail\n"
            "x\xED\xB0\x80\n"
            "\xF0\x9F\x98\x80\n"
            "\n");
}

TEST(WindowsStandardStreams, WritesFailWhenTheProgramHasNoStandardOutput) {
  const Finished finished = run_probe(L"arguments text", /*with_output=*/false);
  EXPECT_EQ(finished.status, 1u);
  EXPECT_EQ(finished.output, "");
}

}  // namespace
}  // namespace tarlix::platform
