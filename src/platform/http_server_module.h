// The plain C interface between the program and its HTTP server module
// (ruvex-http-server.so, built from http_server_module.cpp on cpp-httplib).
// The module is loaded only by the commands that serve: cpp-httplib brings
// OpenSSL, brotli and zlib, and sets OpenSSL up when it is loaded.
#pragma once
#include <stddef.h>

extern "C" {

struct RuvexHttpText {
  const char* data;
  size_t size;
};

// One request, valid during the handler call. `param` gives the first value
// of a query parameter; 0 when the request has none of that name.
struct RuvexHttpRequest {
  const void* request;
  int (*param)(const void* request, const char* key, RuvexHttpText* value);
};

// The answer to a request; copied by the module before `respond` returns.
struct RuvexHttpAnswer {
  int status;
  RuvexHttpText body;
  const char* contentType;
  const char* disposition;  // the Content-Disposition header, or null
};

struct RuvexHttpLogEntry {
  const char* remoteAddr;
  const char* method;
  const char* target;
  int status;
  size_t bodySize;
  const char* disposition;  // "" when the answer had none
};

struct RuvexHttpServerOptions {
  const char* host;
  int port;  // 0: any free port
  const char* path;  // the one path answered to GET
  size_t payloadMaxLength;
  int readTimeoutSeconds;
  int writeTimeoutSeconds;
  int tcpNoDelay;
  // The page sent with a 404 that has no body of its own.
  const char* notFoundPage;
  const char* notFoundType;
  void* user;
  // Called for every GET of `path`, possibly on several threads at once;
  // calls `respond(responder, answer)` once.
  void (*handle)(void* user, const RuvexHttpRequest* request, void* responder,
                 void (*respond)(void* responder, const RuvexHttpAnswer* answer));
  void (*log)(void* user, const RuvexHttpLogEntry* entry);
};

struct RuvexHttpServerApi {
  int version;  // kRuvexHttpServerApiVersion
  // Creates a server bound to the address; null, with the reason in
  // `error`, when it cannot be bound. `port` receives the bound port.
  void* (*create)(const RuvexHttpServerOptions* options, int* port, char* error, size_t errorSize);
  void (*listen)(void* server);  // answers until stop; blocks
  int (*isRunning)(void* server);
  void (*stop)(void* server);
  void (*destroy)(void* server);
};

typedef const RuvexHttpServerApi* (*RuvexHttpServerEntry)(void);

}  // extern "C"

inline constexpr int kRuvexHttpServerApiVersion = 1;
inline constexpr const char kRuvexHttpServerEntry[] = "ruvex_http_server_api";
