// One running copy per user: the first copy holds a lock in the user's
// runtime folder and listens on a socket beside it; a second start finds
// the lock taken, asks the first copy through the socket to come to the
// front, and exits.
#pragma once
#include <functional>
#include <string>

namespace ruvex {

// $XDG_RUNTIME_DIR/ruvex, else /tmp/ruvex-<uid>.
std::string DefaultRuntimeFolder();

class SingleInstance {
 public:
  // folder empty: the default runtime folder.
  explicit SingleInstance(std::string folder = {});
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when no other copy runs: this one now holds the lock and listens.
  // A runtime folder that is a link, not the user's or open to others is
  // not used: the copy then runs alone (true, held() false) and problem()
  // says why.
  bool Acquire();
  const std::string& problem() const { return problem_; }
  // Asks the running copy to come to the front; true when it was reached.
  bool SignalRunningCopy();
  // The requests that arrived since the last call; never blocks.
  int TakeFrontRequests();
  bool held() const { return lockFd_ >= 0; }

 private:
  std::string folder_;
  std::string problem_;
  int lockFd_ = -1;
  int listenFd_ = -1;
};

// The copy of this process, while it runs; nullptr otherwise.
extern SingleInstance* runningInstance;
// Run for each request of a second start (front ends poll with
// PollFrontRequests); by default it marks the screen for redrawing.
extern std::function<void()> bringToFront;
// Accepts waiting requests and runs bringToFront for each; their number.
int PollFrontRequests();

}  // namespace ruvex
