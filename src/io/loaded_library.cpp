/*
 * Opens a shared library and looks up its functions, handing each failure to the user's Fail,
 * which must throw.
 */
#include "io/loaded_library.hpp"

#include <dlfcn.h>

namespace lwt {

LoadedLibrary::LoadedLibrary(const char* soname, Fail fail, const std::string& cannot_load)
    : soname_(soname), fail_(fail) {
  handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle_ == nullptr) {
    fail_(cannot_load);
    std::terminate();  // a Fail raises
  }
}

// A constructor that throws never leads here, so handle_ is not null.
LoadedLibrary::~LoadedLibrary() {
  ::dlclose(handle_);
}

void* LoadedLibrary::address_of(const char* name) const {
  void* const address = ::dlsym(handle_, name);
  if (address == nullptr) {
    fail_(std::string(soname_) + " has no " + name);
    std::terminate();  // a Fail raises
  }
  return address;
}

}  // namespace lwt
