// The update server: the folder walk that picks the file to send, the
// pages of the protocol and the HTTP server (platform/http_server.h) around
// them.
#include "exchange/update_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "exchange/online_update.h"
#include "network/network_file.h"
#include "network/network_loader.h"
#include "platform/ascii_text.h"
#include "platform/http_server.h"

namespace ruvex {
namespace fs = std::filesystem;

namespace {

// The client knows this page by its first bytes: the title comes first.
constexpr char kNotFoundPage[] =
    "<title>404 Not Found</title><html><body><h1>Not Found</h1>"
    "No network file of this character set and type is served here.</body></html>";

UpdateAnswer BadRequest(const std::string& why) {
  UpdateAnswer answer;
  answer.status = 400;
  answer.contentType = "text/html";
  answer.body = "<html><body><h1>Bad request</h1>" + why + "<br></body></html>";
  return answer;
}

UpdateAnswer NotFound() {
  UpdateAnswer answer;
  answer.status = 404;
  answer.contentType = "text/html";
  answer.body = kNotFoundPage;
  return answer;
}

bool ParseDate(const std::string& text, uint32_t& date) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + uint64_t(c - '0');
  }
  if (value > UINT32_MAX) return false;
  date = uint32_t(value);
  return true;
}

// The whole file, when it is a regular file (not a link) of a sane size.
bool ReadServedFile(const fs::path& path, std::vector<uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= kMaxServedFileSize;
  if (ok) {
    bytes.resize(size_t(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n <= 0) break;
      got += size_t(n);
    }
    ok = got == bytes.size();
  }
  ::close(fd);
  return ok;
}

struct Candidate {
  std::string name;
  uint32_t date = 0;
  std::vector<uint8_t> bytes;
};

// Printable ASCII only, so a name or a target cannot break a log line or a header.
std::string Printable(std::string_view text) {
  return PercentEncode(text, [](unsigned char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '%'; });
}

}  // namespace

UpdateAnswer AnswerUpdateQuery(const std::string& folder, const std::optional<std::string>& dir,
                               const std::optional<std::string>& type, const std::optional<std::string>& date) {
  if (!dir) return BadRequest("missing dir");
  if (!type) return BadRequest("missing type");
  if (!date) return BadRequest("missing date");
  uint32_t since = 0;
  if (!ParseDate(*date, since)) return BadRequest("the date is not a number of seconds");

  std::optional<Candidate> best;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code statusError;
    if (!fs::is_regular_file(it->symlink_status(statusError))) continue;
    Candidate candidate;
    candidate.name = it->path().filename().string();
    if (!ReadServedFile(it->path(), candidate.bytes)) continue;
    std::optional<NetworkFile> file = NetworkFileFromBytes(candidate.bytes.data(), candidate.bytes.size());
    if (!file) continue;
    NetworkHeaderInfo info;
    if (ParseNetworkHeader(*file, info) != kAccepted || !CheckNetworkFile(*file).empty()) continue;
    std::string fileType;
    for (size_t i = 60; i < 64 && candidate.bytes[i] != 0; ++i) fileType += char(candidate.bytes[i]);
    if (fileType != *type || UpdateDirName(info.properties.charsetIndex()) != *dir) continue;
    candidate.date = info.date;
    if (!best || candidate.date > best->date || (candidate.date == best->date && candidate.name < best->name))
      best = std::move(candidate);
  }
  if (!best) return NotFound();
  UpdateAnswer answer;
  answer.contentType = "application/octet-stream";
  if (best->date > since) {
    answer.body.assign(best->bytes.begin(), best->bytes.end());
    answer.servedFile = best->name;
  }
  return answer;
}

struct UpdateServer::Impl {
  HttpServer server;
  std::thread thread;
  std::mutex mutex;  // one answer at a time: the network readers are not shared between threads
  std::atomic<bool> finished{false};
  UpdateServerOptions options;
};

UpdateServer::UpdateServer() : impl_(std::make_unique<Impl>()) {}
UpdateServer::~UpdateServer() { Stop(); }

bool UpdateServer::Start(const UpdateServerOptions& options, std::string& error) {
  std::error_code ec;
  if (!fs::is_directory(options.folder, ec)) {
    error = options.folder + " is not a folder";
    return false;
  }
  Impl& impl = *impl_;
  impl.options = options;
  HttpServerSettings settings;
  settings.host = options.host;
  settings.port = options.port;
  settings.path = "/downfile";
  settings.payloadMaxLength = 4096;
  settings.readTimeoutSeconds = 10;
  settings.writeTimeoutSeconds = 30;
  // The head and the file go out in separate writes: without this the file
  // waits for the client's delayed acknowledgement (about 40 ms a request).
  settings.tcpNoDelay = true;
  settings.notFoundPage = kNotFoundPage;
  settings.notFoundType = "text/html";
  settings.handle = [&impl](const HttpQueryParam& param) {
    UpdateAnswer answer;
    {
      std::lock_guard<std::mutex> lock(impl.mutex);
      answer = AnswerUpdateQuery(impl.options.folder, param("dir"), param("type"), param("date"));
    }
    HttpServerAnswer reply;
    reply.status = answer.status;
    reply.body = std::move(answer.body);
    reply.contentType = answer.contentType;
    if (!answer.servedFile.empty())
      reply.disposition = "attachment; filename=\"" + Printable(answer.servedFile) + "\"";
    return reply;
  };
  settings.log = [&impl](const HttpServerLogEntry& entry) {
    std::string line = entry.remoteAddr + " \"" + Printable(entry.method) + " " + Printable(entry.target) + "\" " +
                       std::to_string(entry.status) + " " + std::to_string(entry.bodySize);
    const std::string& served = entry.disposition;
    if (size_t at = served.find("filename=\""); at != std::string::npos)
      line += " " + served.substr(at + 10, served.size() - at - 11);
    std::lock_guard<std::mutex> lock(impl.mutex);
    if (impl.options.log) {
      impl.options.log(line);
    } else {
      std::fprintf(stderr, "%s\n", line.c_str());
      std::fflush(stderr);
    }
  };
  if (!impl.server.Bind(settings, error)) return false;
  port_ = impl.server.port();
  impl.thread = std::thread([&impl] {
    impl.server.Listen();
    impl.finished = true;
  });
  return true;
}

void UpdateServer::Stop() {
  if (!impl_ || !impl_->thread.joinable()) return;
  // The server can only be stopped once it runs, and only once: a stop
  // that comes before the thread entered its loop would be lost.
  bool stopped = false;
  while (!impl_->finished) {
    if (!stopped && impl_->server.running()) {
      impl_->server.Stop();
      stopped = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  impl_->thread.join();
}

}  // namespace ruvex
