// HttpServer on the server module: the module is opened once per process,
// its C interface checked, and each request handed to the settings' function.
#include "platform/http_server.h"

#include <filesystem>
#include <mutex>

#include "platform/http_server_module.h"
#include "platform/shared_library.h"

namespace ruvex {
namespace {

// Connects the HttpServer class to a server that lives behind a C function table. Bind obtains the
// table through LoadModule, copies the settings and creates the server; Listen, Stop, running and
// the destructor then forward to it. For each request the module calls back into Handle, and for
// log entries into Log, with the object's own settings as the user pointer. Bind has to succeed
// first: without a server the forwarding methods do nothing.
constexpr const char* kModuleName = "ruvex-http-server.so";

struct ModuleState {
  std::mutex mutex;
  std::string file;  // empty: the default
  SharedLibrary library;
  const RuvexHttpServerApi* api = nullptr;
  std::string error;
};

ModuleState& Module() {
  static ModuleState state;
  return state;
}

// Prefers a module in the running program's directory: for /opt/a/bin/prog it looks for
// /opt/a/bin/ruvex-http-server.so. The error_code overloads keep a failed lookup from throwing, so
// it falls through to the other location.
std::string DefaultModuleFile() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path beside = self.parent_path() / kModuleName;
    if (std::filesystem::exists(beside, ec)) return beside.string();
  }
#ifdef RUVEX_INSTALLED_MODULE_DIR
  return std::string(RUVEX_INSTALLED_MODULE_DIR) + "/" + kModuleName;
#else
  return kModuleName;
#endif
}

const RuvexHttpServerApi* LoadModule(std::string& error) {
  ModuleState& m = Module();
  std::lock_guard<std::mutex> lock(m.mutex);
  // Only a success is remembered; after a failure the next call tries again. The table is stored
  // once its version matches, so callers never receive one with another layout.
  if (!m.api) {
    const std::string file = m.file.empty() ? DefaultModuleFile() : m.file;
    RuvexHttpServerEntry entry = nullptr;
    if (!m.library.Open(file) || !m.library.Bind(kRuvexHttpServerEntry, entry)) {
      m.error = "the HTTP server module is missing: " + m.library.error();
    } else if (const RuvexHttpServerApi* api = entry(); !api || api->version != kRuvexHttpServerApiVersion) {
      m.error = "the HTTP server module " + file + " is of another version";
    } else {
      m.api = api;
    }
  }
  error = m.error;
  return m.api;
}

// Copies the text into `value`, or leaves it untouched when the parameter is absent, so the caller
// can tell an empty value from none.
int Param(const RuvexHttpRequest* request, const char* key, std::optional<std::string>& value) {
  RuvexHttpText text{nullptr, 0};
  if (!request->param(request->request, key, &text)) return 0;
  value.emplace(text.data, text.size);
  return 1;
}

void Handle(void* user, const RuvexHttpRequest* request, void* responder,
            void (*respond)(void* responder, const RuvexHttpAnswer* answer)) {
  const auto& settings = *static_cast<const HttpServerSettings*>(user);
  HttpServerAnswer answer;
  try {
    // The lookup function captures the module's request by pointer, so the handler must not keep
    // it after returning. An unset handler throws here and ends as status 500.
    answer = settings.handle([request](const char* key) {
      std::optional<std::string> value;
      Param(request, key, value);
      return value;
    });
  } catch (...) {
    // Nothing may unwind into the module: the request fails instead.
    answer = HttpServerAnswer{};
    answer.status = 500;
    answer.contentType = "text/plain";
  }
  // These pointers borrow from `answer`, which lives until `respond` has returned.
  RuvexHttpAnswer out{answer.status, {answer.body.data(), answer.body.size()}, answer.contentType.c_str(),
                      answer.disposition.empty() ? nullptr : answer.disposition.c_str()};
  respond(responder, &out);
}

void Log(void* user, const RuvexHttpLogEntry* entry) {
  const auto& settings = *static_cast<const HttpServerSettings*>(user);
  if (!settings.log) return;
  try {
    settings.log(HttpServerLogEntry{entry->remoteAddr, entry->method, entry->target, entry->status, entry->bodySize,
                                    entry->disposition ? entry->disposition : ""});
  } catch (...) {
  }
}

}  // namespace

std::string HttpServerModuleFile() {
  ModuleState& m = Module();
  std::lock_guard<std::mutex> lock(m.mutex);
  return m.file.empty() ? DefaultModuleFile() : m.file;
}

void SetHttpServerModuleFile(const std::string& file) {
  ModuleState& m = Module();
  std::lock_guard<std::mutex> lock(m.mutex);
  m.file = file;
  // Makes the next LoadModule open the named file; servers already bound keep their own table
  // pointer.
  m.api = nullptr;
  m.error.clear();
}

HttpServer::~HttpServer() {
  if (server_) static_cast<const RuvexHttpServerApi*>(api_)->destroy(server_);
}

bool HttpServer::Bind(const HttpServerSettings& settings, std::string& error) {
  // A second Bind would overwrite the settings that the existing server's options point into.
  if (server_) {
    error = "the server is bound already";
    return false;
  }
  const RuvexHttpServerApi* api = LoadModule(error);
  if (!api) return false;
  // The copy comes first because the options below hold pointers into `settings_`, not into the
  // caller's object, which may be gone by the time requests arrive.
  settings_ = settings;
  RuvexHttpServerOptions options{};
  options.host = settings_.host.c_str();
  options.port = settings_.port;
  options.path = settings_.path.c_str();
  options.payloadMaxLength = settings_.payloadMaxLength;
  options.readTimeoutSeconds = settings_.readTimeoutSeconds;
  options.writeTimeoutSeconds = settings_.writeTimeoutSeconds;
  options.tcpNoDelay = settings_.tcpNoDelay ? 1 : 0;
  options.notFoundPage = settings_.notFoundPage.c_str();
  options.notFoundType = settings_.notFoundType.c_str();
  options.user = &settings_;
  options.handle = Handle;
  options.log = Log;
  char why[256] = {};
  int port = 0;
  // `port` receives the port in use, which matters when the settings ask for 0. After a failure
  // `server_` stays null, so Bind may be called again.
  server_ = api->create(&options, &port, why, sizeof why);
  if (!server_) {
    error = why;
    return false;
  }
  api_ = api;
  port_ = port;
  return true;
}

// Since this blocks, Stop has to come from another thread or from a callback.
void HttpServer::Listen() {
  if (server_) static_cast<const RuvexHttpServerApi*>(api_)->listen(server_);
}

bool HttpServer::running() const {
  return server_ && static_cast<const RuvexHttpServerApi*>(api_)->isRunning(server_) != 0;
}

void HttpServer::Stop() {
  if (server_) static_cast<const RuvexHttpServerApi*>(api_)->stop(server_);
}

}  // namespace ruvex
