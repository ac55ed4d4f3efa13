// StartProgram: fork twice so that the started program is adopted by init
// and never lingers as a zombie of ours; a close-on-exec pipe tells the
// caller whether the exec succeeded.
#include "platform/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/file_store.h"

namespace ruvex {
namespace {

// What the helper child writes to the pipe when something failed.
constexpr char kForkFailed = 'f';
constexpr char kExecFailed = 'e';

void WriteByte(int fd, char byte) {
  while (::write(fd, &byte, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace

bool StartProgram(WideView devicePath, WideView commandLine) {
  // Only programs of the device: a path that does not start with "\" would
  // name a host file.
  if (devicePath.empty() || devicePath[0] != u'\\') return false;
  const std::string program = HostPath(devicePath);
  struct stat st {};
  if (::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(program.c_str(), X_OK) != 0)
    return false;

  // Everything the children need is prepared before forking: after the fork
  // they only call fork, dup2, execv, write and _exit.
  std::string argument = ToUtf8(commandLine);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};

  // The program gets no input and writes nothing into our output (the
  // script player prints the screen there); its errors still show.
  const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nothing < 0) return false;
  int status[2];
  if (::pipe2(status, O_CLOEXEC) != 0) {
    ::close(nothing);
    return false;
  }
  const pid_t helper = ::fork();
  if (helper < 0) {
    ::close(nothing);
    ::close(status[0]);
    ::close(status[1]);
    return false;
  }
  if (helper == 0) {
    ::close(status[0]);
    const pid_t child = ::fork();
    if (child < 0) {
      WriteByte(status[1], kForkFailed);
      ::_exit(1);
    }
    if (child == 0) {
      ::dup2(nothing, 0);
      ::dup2(nothing, 1);
      ::execv(argv[0], argv);
      WriteByte(status[1], kExecFailed);
      ::_exit(127);
    }
    ::_exit(0);
  }
  ::close(nothing);
  ::close(status[1]);
  while (::waitpid(helper, nullptr, 0) < 0 && errno == EINTR) {
  }
  // End of file without a byte: the exec closed the pipe, the program runs.
  char byte = 0;
  ssize_t got;
  while ((got = ::read(status[0], &byte, 1)) < 0 && errno == EINTR) {
  }
  ::close(status[0]);
  return got == 0;
}

}  // namespace ruvex
