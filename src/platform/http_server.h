// A thin HTTP server for the update server: GET of one path, answered by a
// function, with limits on the request and timeouts. It runs on cpp-httplib
// in a module of its own (ruvex-http-server.so) that is loaded on the first
// Bind, so that the program does not load cpp-httplib and OpenSSL at every
// start; without the module Bind fails and says why.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace ruvex {

struct HttpServerAnswer {
  int status = 200;
  std::string body;
  std::string contentType;
  std::string disposition;  // the Content-Disposition header; empty: none
};

struct HttpServerLogEntry {
  std::string remoteAddr;
  std::string method;
  std::string target;
  int status = 0;
  size_t bodySize = 0;
  std::string disposition;
};

// The first value of a query parameter, none when the request has none.
using HttpQueryParam = std::function<std::optional<std::string>(const char* key)>;

struct HttpServerSettings {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port
  std::string path;  // the path answered to GET
  size_t payloadMaxLength = 4096;
  int readTimeoutSeconds = 10;
  int writeTimeoutSeconds = 30;
  bool tcpNoDelay = true;
  std::string notFoundPage;  // sent with a 404 that has no body of its own
  std::string notFoundType = "text/html";
  // Called on the server's threads, possibly at once.
  std::function<HttpServerAnswer(const HttpQueryParam& param)> handle;
  std::function<void(const HttpServerLogEntry& entry)> log;
};

class HttpServer {
 public:
  HttpServer() = default;
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Loads the module and binds the address. False, with the reason in
  // `error`, when the module cannot be loaded or the address not bound.
  bool Bind(const HttpServerSettings& settings, std::string& error);
  int port() const { return port_; }
  // Answers requests until Stop; blocks.
  void Listen();
  bool running() const;
  void Stop();

 private:
  void* server_ = nullptr;
  const void* api_ = nullptr;
  HttpServerSettings settings_;
  int port_ = 0;
};

// The module's file: next to the running program, else where it is
// installed. For tests, another file may be named (empty: the default).
std::string HttpServerModuleFile();
void SetHttpServerModuleFile(const std::string& file);

}  // namespace ruvex
