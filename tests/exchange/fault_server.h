// A small HTTP server of the tests that misbehaves on purpose: it answers
// every connection on a free loopback port with the reply it was given,
// which may be cut in the middle, stall, or run past any size limit, and
// keeps the requests it read.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ruvex::test {

struct FaultReply {
  std::string head = "HTTP/1.0 200 OK\r\n";  // status line and headers, without the blank line
  std::string body;
  bool contentLength = true;  // announce the whole body's length
  size_t cutAfter = std::string::npos;  // close after this many body bytes
  bool stallAfterCut = false;           // at the cut, wait until stopped instead of closing
  size_t endlessBytes = 0;              // then stream this many more bytes of 'x'
  bool closeAtOnce = false;             // close without answering
};

class FaultServer {
 public:
  explicit FaultServer(FaultReply reply);
  ~FaultServer();
  int port() const { return port_; }
  // The requests read so far, each up to its blank line.
  std::vector<std::string> requests();

 private:
  void Serve();
  FaultReply reply_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A loopback port that nothing listens on.
int ClosedPort();

}  // namespace ruvex::test
