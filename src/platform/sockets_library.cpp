#include "platform/sockets_library.hpp"

#ifdef _WIN32
#include <winsock2.h>
#endif

namespace tarlix::platform {

#ifdef _WIN32

namespace {

// Started once for the whole process; shut down when the process exits.
class SocketsLibrary {
 public:
  SocketsLibrary() {
    WSADATA data;
    status_ = WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~SocketsLibrary() {
    if (status_ == 0) WSACleanup();
  }
  SocketsLibrary(const SocketsLibrary&) = delete;
  SocketsLibrary& operator=(const SocketsLibrary&) = delete;

  int status() const { return status_; }

 private:
  int status_ = 0;
};

}  // namespace

int start_sockets_once() {
  static const SocketsLibrary library;
  return library.status();
}

#else

int start_sockets_once() { return 0; }

#endif

}  // namespace tarlix::platform
