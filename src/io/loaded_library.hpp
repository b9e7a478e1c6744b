#pragma once
// A shared library loaded by its soname when a run first needs it, rather than linked into the
// program, so that a run which never uses it does not pay for loading it at its start. Once
// loaded it stays loaded for the rest of the run (RTLD_NODELETE); each user holds its own handle.

#include <exception>
#include <string>

namespace lwt {

class LoadedLibrary {
 public:
  // How a user reports that the library cannot be used: raises its own error with the message.
  using Fail = void (*)(const std::string& message);

  // Loads the library; fail(cannot_load) when it cannot be.
  LoadedLibrary(const char* soname, Fail fail, const std::string& cannot_load);
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  // The library's function of that name; fail("SONAME has no NAME") when it has none.
  template <class Function>
  Function call(const char* name) const {
    return reinterpret_cast<Function>(address_of(name));
  }

 private:
  void* address_of(const char* name) const;

  const char* soname_;
  Fail fail_;
  void* handle_ = nullptr;
};

}  // namespace lwt
