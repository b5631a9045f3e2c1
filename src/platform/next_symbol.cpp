#include "platform/next_symbol.hpp"

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace tarlix::platform {

void* next_symbol(const char* name) {
#ifdef _WIN32
  (void)name;
  return nullptr;
#else
  return dlsym(RTLD_NEXT, name);
#endif
}

}  // namespace tarlix::platform
