// SharedLibrary on the dynamic loader's dlopen and dlsym. A library once
// opened stays mapped until the process ends (its own global state, such as
// libcurl's, is never torn down under it).
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace ruvex {

SharedLibrary::~SharedLibrary() { Close(); }

bool SharedLibrary::Open(const std::string& file) {
  Close();
  file_ = file;
  error_.clear();
  handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle_) {
    const char* why = dlerror();
    error_ = file + " could not be loaded" + (why ? std::string(" (") + why + ")" : std::string());
    return false;
  }
  return true;
}

void* SharedLibrary::Symbol(const char* name) {
  if (!handle_) return nullptr;
  dlerror();
  void* symbol = dlsym(handle_, name);
  if (!symbol) error_ = file_ + " has no " + name;
  return symbol;
}

void SharedLibrary::Close() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace ruvex
