// Bounded reads of address-book files: opened without blocking, so without
// waiting on a pipe or a device, checked to be a regular file of at most `limit`
// bytes on the open descriptor itself, then read whole.
#include "contacts/contact_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ruvex {

ContactFileResult ReadContactFile(const std::string& hostPath, size_t limit, std::vector<uint8_t>& bytes) {
  return ReadContactFileAt(AT_FDCWD, hostPath.c_str(), limit, bytes);
}

ContactFileResult ReadContactFileAt(int folderFd, const char* name, size_t limit, std::vector<uint8_t>& bytes) {
  bytes.clear();
  int fd = ::openat(folderFd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno == ENOENT ? ContactFileResult::Missing : ContactFileResult::Unreadable;
  struct stat st {};
  ContactFileResult result = ContactFileResult::Ok;
  if (::fstat(fd, &st) != 0) {
    result = ContactFileResult::Unreadable;
  } else if (!S_ISREG(st.st_mode)) {
    result = ContactFileResult::NotRegular;
  } else if (uint64_t(st.st_size) > limit) {
    result = ContactFileResult::TooLarge;
  } else {
    bytes.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += size_t(n);
    }
    bytes.resize(done);  // a file that shrank while read gives what it had
  }
  ::close(fd);
  if (result != ContactFileResult::Ok) bytes.clear();
  return result;
}

}  // namespace ruvex
