// A shared library opened on first use (dlopen), for the dependencies that
// only a few commands need: the program starts without mapping them, and a
// missing one fails only the commands that need it, with a clear message.
#pragma once
#include <string>

namespace ruvex {

class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Opens `file` (a file name the dynamic loader searches for, such as
  // "libcurl.so.4", or a path). False, with the reason in error(), when it
  // cannot be loaded.
  bool Open(const std::string& file);
  // Finds `name` in the open library; false (and error() set) when it is
  // missing.
  template <typename Function>
  bool Bind(const char* name, Function*& function) {
    function = reinterpret_cast<Function*>(Symbol(name));
    return function != nullptr;
  }
  bool open() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  void Close();

 private:
  void* Symbol(const char* name);
  void* handle_ = nullptr;
  std::string file_;
  std::string error_;
};

}  // namespace ruvex
