// Memory advice for large buffers that are filled once and read through.
#pragma once

#include <cstddef>

namespace tarlix::platform {

/// Asks the system to back the whole 2 MiB pages inside [data, data + size)
/// with huge pages where it supports that on request (Linux transparent huge
/// pages): a buffer of many megabytes then takes a few hundred page faults
/// instead of tens of thousands, and is read with far fewer TLB misses.
/// Only advice: it may be ignored, and nothing happens elsewhere.
void advise_huge_pages(void* data, std::size_t size);

}  // namespace tarlix::platform
