// The start of the system's sockets library, shared by every platform file
// that uses sockets.
#pragma once

namespace tarlix::platform {

/// Starts Windows Sockets (version 2.2) on the first call and keeps it for
/// the whole process; returns 0, or the error code of the failed start, on
/// every call. Other systems need no start: 0 at once.
int start_sockets_once();

}  // namespace tarlix::platform
