#include "page/page_record.hpp"

#include <utility>

namespace tarlix::page {

FetchMetrics assemble_fetch_metrics(const ConnectedClient& connection, FetchedPage page,
                                    const PageSnapshot& snapshot, Duration total_time) {
  FetchMetrics metrics;
  metrics.status_code = page.status_code;
  metrics.headers = std::move(page.headers);
  metrics.content_size = page.content_size;
  metrics.utf8_compliant = page.utf8_compliant;
  metrics.core_tags_present = page.core_tags_present;
  metrics.encoding = std::move(page.encoding);
  metrics.redirects = std::move(page.redirects);
  metrics.exchange = std::move(page.exchange);
  metrics.head_exchange = connection.head_exchange;
  metrics.connect_time = connection.connect_time;
  metrics.total_time = total_time;
  metrics.snapshot_path = snapshot.path;
  return metrics;
}

}  // namespace tarlix::page
