// StartProgram and StartHostProgram: fork twice so that the started program
// is adopted by init and never lingers as a zombie of ours; a close-on-exec
// pipe tells the caller whether the exec succeeded.
#include "platform/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Runs `program` with `arguments` (argv[0] included), detached.
bool Launch(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder) {
  // Everything the children need is prepared before forking: after the fork
  // they only call fork, dup2, chdir, execv, write and _exit.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const char* where = folder.empty() ? nullptr : folder.c_str();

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
      if (where && ::chdir(where) != 0) {
        WriteByte(status[1], kExecFailed);
        ::_exit(127);
      }
      ::execv(program.c_str(), argv.data());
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

}  // namespace

bool StartProgram(WideView devicePath, WideView commandLine) {
  // Only programs of the device: a path that does not start with "\" would
  // name a host file.
  if (devicePath.empty() || devicePath[0] != u'\\') return false;
  const std::string program = HostPath(devicePath);
  if (!IsExecutableFile(program)) return false;
  return Launch(program, {program, ToUtf8(commandLine)}, {});
}

std::string FindHostProgram(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    if (!folder.empty()) {
      std::string candidate = folder + "/" + name;
      if (IsExecutableFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

bool StartHostProgram(const std::vector<std::string>& arguments, const std::string& workingFolder) {
  if (arguments.empty()) return false;
  const std::string program = FindHostProgram(arguments[0]);
  if (program.empty()) return false;
  return Launch(program, arguments, workingFolder);
}

}  // namespace ruvex
