// The libzip functions the program calls, loaded from libzip.so.4 on the
// first call instead of at every start of the program (libzip brings
// libcrypto, bzip2 and zstd with it, and only the GTFS zip files need it).
// Each function here has libzip's own name and signature and forwards to
// the loaded library. When it cannot be loaded, zip_open fails with
// ZIP_ER_INTERNAL and zip_error_strerror names the missing library.
#include <zip.h>

#include <mutex>
#include <string>

#include "platform/shared_library.h"

namespace ruvex {
namespace {

constexpr const char* kZipLibrary = "libzip.so.4";

struct ZipApi {
  int (*close)(zip_t*) = nullptr;
  void (*discard)(zip_t*) = nullptr;
  void (*error_fini)(zip_error_t*) = nullptr;
  void (*error_init_with_code)(zip_error_t*, int) = nullptr;
  const char* (*error_strerror)(zip_error_t*) = nullptr;
  int (*fclose)(zip_file_t*) = nullptr;
  zip_int64_t (*file_add)(zip_t*, const char*, zip_source_t*, zip_flags_t) = nullptr;
  const char* (*file_strerror)(zip_file_t*) = nullptr;
  zip_file_t* (*fopen_index)(zip_t*, zip_uint64_t, zip_flags_t) = nullptr;
  zip_int64_t (*fread)(zip_file_t*, void*, zip_uint64_t) = nullptr;
  const char* (*get_name)(zip_t*, zip_uint64_t, zip_flags_t) = nullptr;
  zip_int64_t (*get_num_entries)(zip_t*, zip_flags_t) = nullptr;
  zip_t* (*open)(const char*, int, int*) = nullptr;
  zip_source_t* (*source_file)(zip_t*, const char*, zip_uint64_t, zip_int64_t) = nullptr;
  void (*source_free)(zip_source_t*) = nullptr;
  int (*stat_index)(zip_t*, zip_uint64_t, zip_flags_t, zip_stat_t*) = nullptr;
  void (*stat_init)(zip_stat_t*) = nullptr;
  const char* (*strerror)(zip_t*) = nullptr;
};

struct ZipState {
  std::once_flag once;
  bool ready = false;
  std::string error;
  SharedLibrary library;
  ZipApi api;
};

ZipState& State() {
  static ZipState state;
  return state;
}

// The loaded library, or null when it cannot be used.
const ZipApi* Zip() {
  ZipState& s = State();
  std::call_once(s.once, [&s] {
    ZipApi& a = s.api;
    SharedLibrary& l = s.library;
    s.ready = l.Open(kZipLibrary) && l.Bind("zip_close", a.close) && l.Bind("zip_discard", a.discard) &&
              l.Bind("zip_error_fini", a.error_fini) && l.Bind("zip_error_init_with_code", a.error_init_with_code) &&
              l.Bind("zip_error_strerror", a.error_strerror) && l.Bind("zip_fclose", a.fclose) &&
              l.Bind("zip_file_add", a.file_add) && l.Bind("zip_file_strerror", a.file_strerror) &&
              l.Bind("zip_fopen_index", a.fopen_index) && l.Bind("zip_fread", a.fread) &&
              l.Bind("zip_get_name", a.get_name) && l.Bind("zip_get_num_entries", a.get_num_entries) &&
              l.Bind("zip_open", a.open) && l.Bind("zip_source_file", a.source_file) &&
              l.Bind("zip_source_free", a.source_free) && l.Bind("zip_stat_index", a.stat_index) &&
              l.Bind("zip_stat_init", a.stat_init) && l.Bind("zip_strerror", a.strerror);
    if (!s.ready) s.error = "the zip library is missing: " + l.error();
  });
  return s.ready ? &s.api : nullptr;
}

}  // namespace
}  // namespace ruvex

using ruvex::Zip;

extern "C" {

zip_t* zip_open(const char* path, int flags, int* error) {
  const auto* z = Zip();
  if (!z) {
    if (error) *error = ZIP_ER_INTERNAL;
    return nullptr;
  }
  return z->open(path, flags, error);
}

void zip_error_init_with_code(zip_error_t* error, int code) {
  if (const auto* z = Zip()) return z->error_init_with_code(error, code);
  error->zip_err = code;
  error->sys_err = 0;
  error->str = nullptr;
}

const char* zip_error_strerror(zip_error_t* error) {
  if (const auto* z = Zip()) return z->error_strerror(error);
  return ruvex::State().error.c_str();
}

void zip_error_fini(zip_error_t* error) {
  if (const auto* z = Zip()) z->error_fini(error);
}

// The rest take what only a successful zip_open gives, so the library is
// loaded when they are reached; without it they fail as libzip would.
int zip_close(zip_t* zip) { return Zip() ? Zip()->close(zip) : -1; }
void zip_discard(zip_t* zip) {
  if (Zip()) Zip()->discard(zip);
}
int zip_fclose(zip_file_t* file) { return Zip() ? Zip()->fclose(file) : ZIP_ER_INTERNAL; }
zip_int64_t zip_file_add(zip_t* zip, const char* name, zip_source_t* source, zip_flags_t flags) {
  return Zip() ? Zip()->file_add(zip, name, source, flags) : -1;
}
const char* zip_file_strerror(zip_file_t* file) {
  return Zip() ? Zip()->file_strerror(file) : ruvex::State().error.c_str();
}
zip_file_t* zip_fopen_index(zip_t* zip, zip_uint64_t index, zip_flags_t flags) {
  return Zip() ? Zip()->fopen_index(zip, index, flags) : nullptr;
}
zip_int64_t zip_fread(zip_file_t* file, void* buffer, zip_uint64_t size) {
  return Zip() ? Zip()->fread(file, buffer, size) : -1;
}
const char* zip_get_name(zip_t* zip, zip_uint64_t index, zip_flags_t flags) {
  return Zip() ? Zip()->get_name(zip, index, flags) : nullptr;
}
zip_int64_t zip_get_num_entries(zip_t* zip, zip_flags_t flags) {
  return Zip() ? Zip()->get_num_entries(zip, flags) : -1;
}
zip_source_t* zip_source_file(zip_t* zip, const char* path, zip_uint64_t start, zip_int64_t length) {
  return Zip() ? Zip()->source_file(zip, path, start, length) : nullptr;
}
void zip_source_free(zip_source_t* source) {
  if (Zip()) Zip()->source_free(source);
}
int zip_stat_index(zip_t* zip, zip_uint64_t index, zip_flags_t flags, zip_stat_t* stat) {
  return Zip() ? Zip()->stat_index(zip, index, flags, stat) : -1;
}
void zip_stat_init(zip_stat_t* stat) {
  if (Zip()) Zip()->stat_init(stat);
}
const char* zip_strerror(zip_t* zip) { return Zip() ? Zip()->strerror(zip) : ruvex::State().error.c_str(); }

}  // extern "C"
