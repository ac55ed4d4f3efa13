/*
 * Answers loopback connections one at a time on a background thread that the constructor starts
 * and the destructor stops. Each connection passes through the same steps: read up to the blank
 * line, record the request, send as much of the reply as asked for, then perhaps stall or stream
 * filler, and close. The waits for a connection, in a stall and between filler blocks watch
 * stopping_, so the destructor can join the thread. Only the recorded requests are shared under
 * the mutex.
 */
#include "fault_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

namespace ruvex::test {
namespace {

int ListenOnLoopback(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0)
    return -1;
  // Port 0 let the kernel choose a free port, so the number has to be read back from the socket.
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a client that hung up into an error return; otherwise SIGPIPE would end
    // the whole test program.
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

}  // namespace

FaultServer::FaultServer(FaultReply reply) : reply_(std::move(reply)) {
  listener_ = ListenOnLoopback(port_);
  thread_ = std::thread([this] { Serve(); });
}

FaultServer::~FaultServer() {
  stopping_ = true;
  // The thread polls and accepts on the listener until it ends, so the join comes before the
  // close.
  thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

std::vector<std::string> FaultServer::requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void FaultServer::Serve() {
  while (!stopping_ && listener_ >= 0) {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, 20) <= 0) continue;
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      pollfd readable{fd, POLLIN, 0};
      if (::poll(&readable, 1, 2000) <= 0) break;
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, size_t(n));
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Without a blank line find gives npos and the whole partial text is kept. Recording before
      // replying means a client that has its answer finds its request here.
      requests_.push_back(request.substr(0, request.find("\r\n\r\n")));
    }
    if (!reply_.closeAtOnce) {
      std::string head = reply_.head;
      // The announced length ignores the cut: a body of 10 bytes with cutAfter 4 promises 10 and
      // sends 4.
      if (reply_.contentLength)
        head += "Content-Length: " + std::to_string(reply_.body.size() + reply_.endlessBytes) + "\r\n";
      head += "\r\n";
      const size_t sent = std::min(reply_.cutAfter, reply_.body.size());
      bool ok = SendAll(fd, head.data(), head.size()) && SendAll(fd, reply_.body.data(), sent);
      if (ok && reply_.stallAfterCut) {
        while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      const std::string block(65536, 'x');
      for (size_t left = reply_.endlessBytes; ok && left > 0 && !stopping_;) {
        size_t n = std::min(left, block.size());
        ok = SendAll(fd, block.data(), n);
        left -= n;
      }
    }
    ::close(fd);
  }
}

int ClosedPort() {
  int port = 0;
  int fd = ListenOnLoopback(port);
  if (fd >= 0) ::close(fd);
  return port;
}

}  // namespace ruvex::test
