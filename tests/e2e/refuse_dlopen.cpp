// Preloaded into the program by tests/e2e/batch_libraries_test.sh (LD_PRELOAD): dlopen refuses
// the libraries named in LWT_REFUSED_LIBRARIES (sonames, separated by colons), as on a machine
// that has none of them, and passes every other name on to the C library's dlopen.
#include <dlfcn.h>

#include <cstdlib>
#include <string_view>

namespace {

bool refused(std::string_view name) {
  const char* listed = std::getenv("LWT_REFUSED_LIBRARIES");
  if (listed == nullptr) return false;
  std::string_view names(listed);
  while (!names.empty()) {
    const std::size_t colon = names.find(':');
    if (names.substr(0, colon) == name) return true;
    if (colon == std::string_view::npos) break;
    names.remove_prefix(colon + 1);
  }
  return false;
}

}  // namespace

extern "C" void* dlopen(const char* name, int flags) {
  if (name != nullptr && refused(name)) return nullptr;
  using Dlopen = void* (*)(const char*, int);
  const auto next = reinterpret_cast<Dlopen>(::dlsym(RTLD_NEXT, "dlopen"));
  return next != nullptr ? next(name, flags) : nullptr;
}
