/*
 * Opens a library at run time and looks up its functions by name.
 */
#include "settings/shared_library.h"

#include <dlfcn.h>

namespace kestrel {

TSharedLibrary::TSharedLibrary(const char* name)
    : handle_(dlopen(name, RTLD_NOW | RTLD_LOCAL)), found_(handle_ != nullptr) {}

void* TSharedLibrary::Symbol(const char* name) const {
  // With glibc a null handle means RTLD_DEFAULT, so dlsym would search the whole program instead.
  return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

}  // namespace kestrel
