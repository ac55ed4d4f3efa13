// The lock file and the socket of the running copy.
#include "shell/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/device.h"

namespace ruvex {

SingleInstance* runningInstance = nullptr;
std::function<void()> bringToFront = [] { InvalidateScreen(); };

namespace {

bool SocketAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

std::string DefaultRuntimeFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return std::string(runtime) + "/ruvex";
  return "/tmp/ruvex-" + std::to_string(::getuid());
}

SingleInstance::SingleInstance(std::string folder) : folder_(folder.empty() ? DefaultRuntimeFolder() : folder) {}

SingleInstance::~SingleInstance() {
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlink((folder_ + "/ruvex.sock").c_str());
  }
  if (lockFd_ >= 0) ::close(lockFd_);
  if (runningInstance == this) runningInstance = nullptr;
}

namespace {

// Opens the runtime folder, creating it (mode 0700) when absent. Refused,
// with the reason, when it is a link, is not a folder, is not the user's or
// is open to others: a folder another user could plant or enter must not
// take the lock and the socket.
int OpenRuntimeFolder(const std::string& folder, std::string& problem) {
  std::filesystem::path path(folder);
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = folder + ": cannot create the runtime folder (" + std::strerror(errno) + ")";
    return -1;
  }
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    problem = folder + (errno == ELOOP || errno == ENOTDIR ? ": the runtime folder is a link or not a folder"
                                                           : ": cannot open the runtime folder");
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
    problem = folder + ": the runtime folder is not a folder";
  } else if (st.st_uid != ::geteuid()) {
    problem = folder + ": the runtime folder belongs to another user";
  } else if ((st.st_mode & 077) != 0) {
    problem = folder + ": the runtime folder is open to other users";
  } else {
    return fd;
  }
  ::close(fd);
  return -1;
}

}  // namespace

bool SingleInstance::Acquire() {
  if (lockFd_ >= 0) return true;
  problem_.clear();
  int dir = OpenRuntimeFolder(folder_, problem_);
  if (dir < 0) return true;  // run alone rather than refuse to start; problem() says why
  int fd = ::openat(dir, "ruvex.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    ::close(dir);
    return true;  // no lock can be had: run rather than refuse to start
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    ::close(dir);
    return false;
  }
  lockFd_ = fd;
  // The socket of an earlier copy that ended without cleaning up is stale.
  ::unlinkat(dir, "ruvex.sock", 0);
  ::close(dir);
  std::string socketPath = folder_ + "/ruvex.sock";
  sockaddr_un address;
  int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s >= 0 && SocketAddress(socketPath, address) &&
      ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(s, 8) == 0) {
    listenFd_ = s;
  } else if (s >= 0) {
    ::close(s);
  }
  return true;
}

bool SingleInstance::SignalRunningCopy() {
  sockaddr_un address;
  if (!SocketAddress(folder_ + "/ruvex.sock", address)) return false;
  int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  bool reached = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::send(s, "front\n", 6, MSG_NOSIGNAL) == 6;
  ::close(s);
  return reached;
}

int SingleInstance::TakeFrontRequests() {
  if (listenFd_ < 0) return 0;
  int count = 0;
  for (;;) {
    int c = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) break;
    ++count;
    ::close(c);
  }
  return count;
}

int PollFrontRequests() {
  if (!runningInstance) return 0;
  int count = runningInstance->TakeFrontRequests();
  for (int i = 0; i < count; ++i)
    if (bringToFront) bringToFront();
  return count;
}

}  // namespace ruvex
