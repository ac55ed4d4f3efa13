// The update server: answers "/downfile?dir=&type=&date=" over a folder of
// network files, on the device layer's HTTP server. The folder is read at
// every request, so a file replaced in it by a rename is served at once;
// only regular files directly inside the folder that pass the loader's
// checks are served.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "network/network_file.h"

namespace ruvex {

// Files larger than the format allows are not read.
inline constexpr uint64_t kMaxServedFileSize = kMaxNetworkFileBytes;

struct UpdateAnswer {
  int status = 200;
  std::string contentType;
  std::string body;
  std::string servedFile;  // the file's name when a network file is sent
};

// The answer to one query: the newest matching file when it is newer than
// `date`, an empty answer when it is not, the 404 page when no file
// matches, an h1 page for a query that lacks a value or has a bad date.
UpdateAnswer AnswerUpdateQuery(const std::string& folder, const std::optional<std::string>& dir,
                               const std::optional<std::string>& type, const std::optional<std::string>& date);

struct UpdateServerOptions {
  std::string folder;
  std::string host = "127.0.0.1";
  int port = 80;  // 0: any free port
  // One line per request; empty: standard error.
  std::function<void(const std::string& line)> log;
};

class UpdateServer {
 public:
  UpdateServer();
  ~UpdateServer();
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  // Binds and starts answering on a thread of its own. False, with the
  // reason in `error`, when the folder or the address cannot be used.
  bool Start(const UpdateServerOptions& options, std::string& error);
  // The bound port (after Start).
  int port() const { return port_; }
  // Stops answering and waits for the thread; also done by the destructor.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace ruvex
