// The run driver: one website checked in a fixed sequence of stages.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/target.hpp"
#include "common/duration.hpp"
#include "common/error.hpp"
#include "common/result.hpp"
#include "dns/observe.hpp"
#include "dns/resolve.hpp"
#include "logging/log.hpp"
#include "logging/secrets.hpp"
#include "page/connect.hpp"
#include "page/fetch.hpp"
#include "page/page_record.hpp"
#include "page/snapshot.hpp"
#include "platform/console.hpp"
#include "report/evaluation.hpp"
#include "report/json_report.hpp"
#include "report/report_printer.hpp"
#include "text/escape.hpp"
#include "url/redact.hpp"
#include "url/url.hpp"

namespace tarlix {
namespace {

// How a failed run ends, and what it tells: the text on standard error (or
// the error log line) and, with --json, the failure document.
class Failure {
 public:
  explicit Failure(bool json) : json_(json) {}

  /// The URL text the run knows so far, for the failure document.
  void set_url(std::string url) { url_ = std::move(url); }

  // Start-up failure: the full rendering after "Error: ", no log line. A
  // failure to write it changes nothing.
  int at_startup(std::string_view stage, const Error& error) const {
    const std::string text = log::mask_secrets("Error: " + render_full(error) + "\n");
    (void)platform::write_all(text, platform::StandardStream::Error);
    return document(stage, error);
  }

  // Stage failure: the message alone at error level, then each cause on a
  // debug line of its own, indented by three blanks, with the run's secrets
  // and URL passwords masked before control characters are escaped (which
  // would hide a secret that holds one). Called while the run still holds
  // what it had, so that the line is not held up by releasing it (discarding
  // a partial snapshot of gigabytes takes the system a while).
  int in_stage(std::string_view stage, const Error& error) const {
    log::error("❌ 执行失败: {}", error.message());
    for (const Error* cause = error.cause(); cause != nullptr; cause = cause->cause()) {
      const std::string shown = url::mask_passwords_in_text(log::mask_secrets(cause->message()));
      log::debug("   {}", text::escape_controls(shown));
    }
    return document(stage, error);
  }

 private:
  int document(std::string_view stage, const Error& error) const {
    if (json_) (void)report::print_document(report::json_failure(url_, stage, error));
    return 1;
  }

  bool json_;
  std::optional<std::string> url_;
};

// Everything from the DNS stage to the printed report. Returns the exit
// status; what the run held is released when this returns.
int check_website(const url::Url& url, const cli::CommandLine& command,
                  std::optional<dns::ObservedServers> observed, const Stopwatch& run_timer,
                  const Failure& failure) {
  auto dns = dns::resolve_dns(std::string(*url.host()), std::string(*url.network_host()),
                              std::move(observed));
  if (!dns) return failure.in_stage("dns", dns.error());

  http::ClientSettings settings;
  settings.offer_http2 = command.http2;
  // The client connects to the addresses that the DNS stage found and
  // reported, and does not ask the resolver a second time.
  if (url.host_kind() == url::HostKind::Domain && !dns.value().ip_addresses.empty()) {
    settings.known_host = http::HostAddresses{std::string(*url.host()), *url.port_or_default(),
                                              dns.value().ip_addresses};
  }
  auto connection = page::create_client_and_connect(url, settings);
  if (!connection) return failure.in_stage("connect", connection.error());
  http::HttpClient& client = connection.value().client;

  auto response = page::send_page_request(client, url);
  if (!response) return failure.in_stage("request", response.error());

  page::SnapshotWriter snapshot_writer(command.snapshot_dir);
  auto fetched = page::fetch_page(client, std::move(response).value(), url, snapshot_writer);
  if (!fetched) return failure.in_stage("body", fetched.error());

  auto snapshot = page::save_page_snapshot(std::move(snapshot_writer));
  if (!snapshot) return failure.in_stage("snapshot", snapshot.error());

  // The total time is read after the snapshot's line, and covers it.
  const FetchMetrics metrics = page::assemble_fetch_metrics(
      connection.value(), std::move(fetched).value(), snapshot.value(), run_timer.elapsed());

  report::WebsiteReport report = report::generate_report(url, metrics, std::move(dns).value());
  auto printed = command.json ? report::print_document(report::json_report(report))
                              : report::print_report(report);
  if (!printed) return failure.in_stage("report", printed.error());
  return 0;  // the client is released here
}

// Writes `text` to standard output for --help and --version.
int print_and_exit(const std::string& text) {
  return platform::write_all(text, platform::StandardStream::Output) ? 0 : 1;
}

int run(int argc, char** argv) {
  const Result<void> console = platform::prepare_console();

  // Options come first, so that --help and --version write no log line.
  const std::vector<std::string> args = platform::command_line_arguments(argc, argv);
  auto command = cli::parse_command_line(args);
  if (command && command.value().help) return print_and_exit(cli::help_text());
  if (command && command.value().version) return print_and_exit(cli::version_text());

  Failure failure(command ? command.value().json : cli::json_requested(args));
  // A standard stream left closed could be taken over by a file opened later.
  if (!console) return failure.at_startup("arguments", console.error());
  const bool verbose = command && command.value().verbose;
  if (auto logging = log::init_logging(verbose); !logging) {
    return failure.at_startup("arguments", logging.error());
  }
  if (!command) return failure.at_startup("arguments", command.error());
  // From here on the URL's password is masked in everything the run shows.
  log::add_secrets(url::password_forms(command.value().url));

  // A snapshot directory that cannot take the snapshot, the current one
  // included, is found before any traffic, not after the whole page was
  // fetched.
  if (auto usable = page::check_snapshot_directory(command.value().snapshot_dir); !usable) {
    return failure.at_startup("arguments", usable.error());
  }

  const std::string url_text = cli::read_target_url(command.value());
  failure.set_url(url_text);
  auto url = cli::validate_url(url_text);
  if (!url) return failure.at_startup("url", url.error());
  failure.set_url(url.value().href());

  // The walk from the root servers comes before the run timer starts: its
  // time is its own, so that a slow or failed walk changes neither the
  // DNS time nor the total time, and so neither the grade nor the verdict.
  std::optional<dns::ObservedServers> observed;
  if (command.value().dns_trace) observed = dns::observe_dns_servers(*url.value().network_host());

  Stopwatch run_timer;
  return check_website(url.value(), command.value(), std::move(observed), run_timer, failure);
}

}  // namespace
}  // namespace tarlix

int main(int argc, char** argv) { return tarlix::run(argc, argv); }
