// The page stage's record of a run: what its steps handed over, put together.
#pragma once

#include "common/duration.hpp"
#include "page/connect.hpp"
#include "page/fetch.hpp"
#include "page/snapshot.hpp"
#include "records/fetch_metrics.hpp"

namespace tarlix::page {

/// The run's FetchMetrics: the GET's facts from `page`, the connection time
/// and the HEAD's exchange from `connection`, the snapshot's path, and
/// `total_time`, the run timer's reading after the snapshot was saved.
/// Cannot fail.
FetchMetrics assemble_fetch_metrics(const ConnectedClient& connection, FetchedPage page,
                                    const PageSnapshot& snapshot, Duration total_time);

}  // namespace tarlix::page
