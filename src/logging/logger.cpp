// The process-wide logger: installed once, then used from any thread.
#include <atomic>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "logging/filter.hpp"
#include "logging/line_format.hpp"
#include "logging/log.hpp"
#include "logging/run_filter.hpp"
#include "logging/secrets.hpp"
#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/environment.hpp"
#include "text/escape.hpp"
#include "text/secret_values.hpp"

namespace tarlix::log {

// The logger in place: the one init_logging installs, or a ScopedLogger's.
struct InstalledLogger {
  Filter filter;
  LineSink sink;  // empty: standard error
  std::mutex write_lock;
};

namespace {

std::atomic<InstalledLogger*> g_logger{nullptr};
std::atomic<Level> g_max_level{Level::Off};

// The run's secrets, apart from the logger itself so that they can be added
// before it is installed; never destroyed, so that a record written while
// the process exits still finds them.
struct Secrets {
  std::mutex lock;
  text::SecretValues values;
};

Secrets& secrets() {
  static Secrets* const held = new Secrets();
  return *held;
}

// Writes all of `text` to standard error; a failed write is dropped.
void write_stderr(std::string_view text) {
  (void)platform::write_all(text, platform::StandardStream::Error);
}

std::string join(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += ", ";
    out += '"';
    text::append_escaped(out, item, text::Quoting::DoubleQuote);
    out += '"';
  }
  return out;
}

}  // namespace

Result<void> init_logging(bool verbose) {
  auto logger = std::make_unique<InstalledLogger>();
  // TARLIX_LOG_STYLE (always, never or automatic) is accepted and changes
  // nothing: lines carry no styling, so their bytes are the same in every mode.
  const std::optional<std::string> filter_text = platform::environment_variable("TARLIX_LOG");
  ParsedFilter parsed = run_filter(filter_text, verbose);
  logger->filter = std::move(parsed.filter);
  Level most = max_level(logger->filter);

  InstalledLogger* expected = nullptr;
  if (!g_logger.compare_exchange_strong(expected, logger.get())) {
    return Error("日志系统初始化失败", Error("a logger is already installed"));
  }
  logger.release();  // lives until the process ends
  g_max_level.store(most);
  if (!parsed.rejected.empty()) {
    write_stderr("TARLIX_LOG: skipped what could not be understood: " + join(parsed.rejected) +
                 "\n");
  }
  info("✅ 日志系统初始化完成");
  return {};
}

ScopedLogger::ScopedLogger(std::string_view filter, LineSink sink)
    : own_(std::make_unique<InstalledLogger>()),
      previous_(g_logger.load()),
      previous_max_level_(g_max_level.load()) {
  own_->filter = run_filter(filter).filter;
  own_->sink = std::move(sink);
  g_logger.store(own_.get());
  g_max_level.store(max_level(own_->filter));
}

ScopedLogger::~ScopedLogger() {
  g_logger.store(previous_);
  g_max_level.store(previous_max_level_);
}

bool level_enabled(Level level) {
  return level != Level::Off && level <= g_max_level.load(std::memory_order_relaxed);
}

void write_record(Level level, std::string_view target, std::string_view module_path,
                  std::string_view message) {
  InstalledLogger* logger = g_logger.load(std::memory_order_acquire);
  if (logger == nullptr || !level_passes(logger->filter, level, target)) return;
  write_shown_record(level, target, module_path, mask_secrets(message));
}

void write_shown_record(Level level, std::string_view target, std::string_view module_path,
                        std::string_view message) {
  InstalledLogger* logger = g_logger.load(std::memory_order_acquire);
  if (logger == nullptr || !level_passes(logger->filter, level, target)) return;
  // Escaped whole after the masking (an escape could split a secret):
  // whatever a call site took from outside, the line is one line of
  // well-formed UTF-8 without a character a terminal obeys.
  const std::string shown = text::escape_controls(message);
  if (!message_passes(logger->filter, shown)) return;
  std::string line = format_line(platform::wall_clock_now(), level, module_path, shown);
  std::lock_guard lock(logger->write_lock);
  if (logger->sink) {
    logger->sink(line);
  } else {
    write_stderr(line);
  }
}

void add_secret(std::string_view value) {
  Secrets& held = secrets();
  std::lock_guard lock(held.lock);
  held.values.add(value);
  held.values.add(text::escape_controls(value));
  std::string quoted;
  text::append_escaped(quoted, value, text::Quoting::DoubleQuote);
  held.values.add(quoted);
}

void add_secrets(const std::vector<std::string>& values) {
  for (const std::string& value : values) add_secret(value);
}

std::string mask_secrets(std::string_view text) {
  Secrets& held = secrets();
  std::lock_guard lock(held.lock);
  return held.values.mask(text);
}

}  // namespace tarlix::log
