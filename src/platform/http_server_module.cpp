// The HTTP server module: RuvexHttpServerApi on cpp-httplib. Built as a
// shared module of its own (see http_server_module.h); not part of the
// device layer's library.
#include "platform/http_server_module.h"

#include <httplib.h>

#include <cstdio>
#include <string>

namespace {

// Puts one httplib server behind a table of plain C functions, so that the caller holds only an
// opaque pointer. Create configures the server, registers its callbacks and binds the socket;
// Listen then serves on that bound socket, and Destroy frees the object. For a matching GET the
// request and response travel as untyped pointers, which Param and Respond cast back. The
// callbacks capture the Server's address, so the object must outlive every call that may still
// reach them.
struct Server {
  httplib::Server server;
  RuvexHttpServerOptions options{};
  std::string path, notFoundPage, notFoundType;
};

// The text points into the request's own parameter storage, so nothing is copied. A parameter with
// an empty value gives 1 and size 0; when the result is 0, `value` is left untouched.
int Param(const void* request, const char* key, RuvexHttpText* value) {
  const auto& r = *static_cast<const httplib::Request*>(request);
  if (!r.has_param(key)) return 0;
  auto it = r.params.find(key);
  value->data = it->second.data();
  value->size = it->second.size();
  return 1;
}

void Respond(void* responder, const RuvexHttpAnswer* answer) {
  auto& response = *static_cast<httplib::Response*>(responder);
  response.status = answer->status;
  // Pointer and size together keep a body whole even when it contains null bytes.
  response.set_content(std::string(answer->body.data, answer->body.size), answer->contentType);
  if (answer->disposition) response.set_header("Content-Disposition", answer->disposition);
}

void* Create(const RuvexHttpServerOptions* options, int* port, char* error, size_t errorSize) {
  auto* s = new Server;
  // This copies the pointers, not the strings behind them. Strings needed after Create are
  // therefore kept in members of their own, while `host` is read only during this call.
  s->options = *options;
  s->path = options->path;
  s->notFoundPage = options->notFoundPage ? options->notFoundPage : "";
  s->notFoundType = options->notFoundType ? options->notFoundType : "text/html";
  s->server.set_payload_max_length(options->payloadMaxLength);
  s->server.set_read_timeout(options->readTimeoutSeconds);
  s->server.set_write_timeout(options->writeTimeoutSeconds);
  s->server.set_tcp_nodelay(options->tcpNoDelay != 0);
  s->server.Get(s->path, [s](const httplib::Request& request, httplib::Response& response) {
    RuvexHttpRequest view{&request, Param};
    s->options.handle(s->options.user, &view, &response, Respond);
  });
  s->server.set_error_handler([s](const httplib::Request&, httplib::Response& response) {
    if (response.status == 404 && response.body.empty()) response.set_content(s->notFoundPage, s->notFoundType.c_str());
  });
  s->server.set_logger([s](const httplib::Request& request, const httplib::Response& response) {
    // The log entry holds bare pointers, so this string must stay alive until the log call
    // returns.
    const std::string disposition = response.get_header_value("Content-Disposition");
    RuvexHttpLogEntry entry{request.remote_addr.c_str(), request.method.c_str(), request.target.c_str(),
                            response.status,          response.body.size(),      disposition.c_str()};
    s->options.log(s->options.user, &entry);
  });
  bool bound = false;
  if (options->port == 0) {
    *port = s->server.bind_to_any_port(options->host);
    bound = *port > 0;
  } else {
    bound = s->server.bind_to_port(options->host, options->port);
    *port = options->port;
  }
  if (!bound) {
    if (options->port == 0) {
      std::snprintf(error, errorSize, "cannot listen on %s", options->host);
    } else {
      std::snprintf(error, errorSize, "cannot listen on %s port %d", options->host, options->port);
    }
    delete s;
    return nullptr;
  }
  return s;
}

void Listen(void* server) { static_cast<Server*>(server)->server.listen_after_bind(); }
int IsRunning(void* server) { return static_cast<Server*>(server)->server.is_running() ? 1 : 0; }
void Stop(void* server) { static_cast<Server*>(server)->server.stop(); }
void Destroy(void* server) { delete static_cast<Server*>(server); }

// The initializers are positional: their order must match the fields of RuvexHttpServerApi.
const RuvexHttpServerApi kApi = {kRuvexHttpServerApiVersion, Create, Listen, IsRunning, Stop, Destroy};

}  // namespace

extern "C" __attribute__((visibility("default"))) const RuvexHttpServerApi* ruvex_http_server_api(void) {
  return &kApi;
}
