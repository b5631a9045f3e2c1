// The dynamic linker's lookup of a symbol past the calling module: how a
// program that stands in for a function of a shared library reaches the
// library's own definition.
#pragma once

namespace tarlix::platform {

/// The address of the next definition of the function `name` in the
/// dynamic linker's search order after the module that calls this
/// (dlsym with RTLD_NEXT), or nullptr when there is none. Always nullptr on
/// Windows, which has no such order. Cannot fail otherwise.
void* next_symbol(const char* name);

}  // namespace tarlix::platform
