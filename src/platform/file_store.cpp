// The device file store on the host: device paths map below one root folder.
#include "platform/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace ruvex {
namespace fs = std::filesystem;

namespace {

std::string& RootFolder() {
  static std::string root;
  return root;
}

bool& RootChosen() {
  static bool chosen = false;
  return chosen;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

}  // namespace

std::string DefaultDeviceRoot() {
  if (const char* env = std::getenv("RUVEX_DEVICE_ROOT"); env && *env) return env;
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/share";
  } else {
    base = "/tmp";
  }
  return base + "/ruvex/device";
}

void SetDeviceRoot(const std::string& hostFolder) {
  RootFolder() = hostFolder;
  RootChosen() = !hostFolder.empty();
}

bool DeviceRootChosen() { return RootChosen(); }

const std::string& DeviceRoot() {
  if (RootFolder().empty()) RootFolder() = DefaultDeviceRoot();
  return RootFolder();
}

std::string HostPath(WideView devicePath) {
  std::string path = ToUtf8(devicePath);
  // Only paths written the device's way ("\...") live in the store; a host
  // path given on the command line is used as it is.
  if (path.empty() || path[0] != '\\') return path;
  fs::path host = DeviceRoot();
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == "." || part == "..") continue;
    fs::path exact = host / part;
    std::error_code ec;
    if (!fs::exists(exact, ec) && fs::is_directory(host, ec)) {
      for (const auto& entry : fs::directory_iterator(host, ec)) {
        if (SameIgnoringCase(entry.path().filename().string(), part)) {
          exact = entry.path();
          break;
        }
      }
    }
    host = exact;
  }
  return host.string();
}

WideText DevicePath(const std::string& hostPath) {
  std::error_code ec;
  fs::path root = fs::weakly_canonical(DeviceRoot(), ec);
  fs::path file = fs::weakly_canonical(hostPath, ec);
  fs::path relative = file.lexically_relative(root);
  if (relative.empty() || *relative.begin() == "..") return {};
  std::string out;
  for (const auto& part : relative) {
    if (part == ".") continue;
    out += "\\" + part.string();
  }
  return FromUtf8(out.empty() ? "\\" : out);
}

namespace {

std::vector<std::string>& ExtraFolders() {
  static std::vector<std::string> folders;
  return folders;
}

// Whether `inner` is `outer` or lies below it; both canonical.
bool Below(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // the empty last part of "dir/"
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

std::string ErrorText(int error) { return std::strerror(error); }

FileResult Classify(const struct stat& st, uint64_t maxBytes) {
  if (S_ISDIR(st.st_mode)) return FileResult::CannotOpen;
  if (!S_ISREG(st.st_mode)) return FileResult::NotRegular;
  if (uint64_t(st.st_size) > maxBytes) return FileResult::TooLarge;
  return FileResult::Ok;
}

// Opens a regular file for reading. Anything else is refused before it is
// opened (opening a device can act on it, opening a pipe can wait), and
// checked again once open, in case the name was swapped meanwhile.
FileResult OpenRegular(const std::string& host, int& fd, uint64_t& size, uint64_t maxBytes) {
  fd = -1;
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) return FileResult::CannotOpen;
  if (FileResult named = Classify(st, maxBytes); named != FileResult::Ok) return named;
  fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return FileResult::CannotOpen;
  FileResult result = ::fstat(fd, &st) != 0 ? FileResult::CannotRead : Classify(st, maxBytes);
  if (result != FileResult::Ok) {
    ::close(fd);
    fd = -1;
    return result;
  }
  size = uint64_t(st.st_size);
  return FileResult::Ok;
}

// Reads up to `size` bytes into `bytes` (which then holds what was read
// and `spare` zeros). The caller may hand in the buffer of an earlier read:
// it is reused, and only the spare bytes are cleared.
template <class Bytes>
FileResult ReadOpen(int fd, uint64_t size, Bytes& bytes, size_t spare) {
  bytes.resize(size_t(size) + spare);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, bytes.data() + done, size_t(size) - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return FileResult::CannotRead;
    }
    if (n == 0) break;  // the file shrank meanwhile
    done += size_t(n);
  }
  ::close(fd);
  bytes.resize(done + spare);
  std::fill(bytes.data() + done, bytes.data() + bytes.size(), uint8_t(0));
  return FileResult::Ok;
}

bool IsDevicePath(WideView path) { return !path.empty() && path[0] == u'\\'; }

}  // namespace

void SetExtraStoreFolders(std::vector<std::string> hostFolders) {
  std::vector<std::string> kept;
  for (std::string& folder : hostFolders)
    if (!folder.empty()) kept.push_back(std::move(folder));
  ExtraFolders() = std::move(kept);
}

const std::vector<std::string>& ExtraStoreFolders() { return ExtraFolders(); }

bool InsideStore(const std::string& hostPath) {
  std::error_code ec;
  fs::path target = fs::weakly_canonical(hostPath, ec);
  if (ec) return false;
  fs::path root = fs::weakly_canonical(DeviceRoot(), ec);
  if (!ec && Below(target, root)) return true;
  for (const std::string& folder : ExtraFolders()) {
    fs::path extra = fs::weakly_canonical(folder, ec);
    if (!ec && Below(target, extra)) return true;
  }
  return false;
}

FileResult ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t maxBytes, size_t spare) {
  int fd = -1;
  uint64_t size = 0;
  FileResult opened = OpenRegular(path, fd, size, maxBytes);
  if (opened != FileResult::Ok) return opened;
  return ReadOpen(fd, size, bytes, spare);
}

FileResult ReadListedFileAt(int folderFd, const char* name, bool followLink, std::vector<uint8_t>& bytes,
                            uint64_t maxBytes) {
  // Non-blocking and no controlling terminal, in case the name was swapped
  // for a pipe or a device since it was listed.
  const int fd = ::openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW));
  if (fd < 0) return FileResult::CannotOpen;
  struct stat st {};
  const FileResult kind = ::fstat(fd, &st) != 0 ? FileResult::CannotRead : Classify(st, maxBytes);
  if (kind != FileResult::Ok) {
    ::close(fd);
    return kind;
  }
  return ReadOpen(fd, uint64_t(st.st_size), bytes, 0);
}

FileResult ReadDeviceFile(WideView devicePath, std::vector<uint8_t>& bytes, size_t spare, uint64_t maxBytes) {
  std::string host = HostPath(devicePath);
  if (IsDevicePath(devicePath) && !InsideStore(host)) return FileResult::CannotOpen;
  return ReadHostFile(host, bytes, maxBytes, spare);
}

FileResult ReadDeviceFile(WideView devicePath, ReadBuffer& bytes, size_t spare, uint64_t maxBytes) {
  std::string host = HostPath(devicePath);
  if (IsDevicePath(devicePath) && !InsideStore(host)) return FileResult::CannotOpen;
  int fd = -1;
  uint64_t size = 0;
  FileResult opened = OpenRegular(host, fd, size, maxBytes);
  if (opened != FileResult::Ok) return opened;
  return ReadOpen(fd, size, bytes, spare);
}

FileResult ReadDeviceFilePrefix(WideView devicePath, std::vector<uint8_t>& bytes, size_t limit) {
  std::string host = HostPath(devicePath);
  if (IsDevicePath(devicePath) && !InsideStore(host)) return FileResult::CannotOpen;
  int fd = -1;
  uint64_t size = 0;
  FileResult opened = OpenRegular(host, fd, size, kNoSizeLimit);
  if (opened != FileResult::Ok) return opened;
  return ReadOpen(fd, std::min<uint64_t>(size, limit), bytes, 0);
}

namespace {

// Writes all of `bytes` to `fd`.
bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// A character device or a pipe at the target is written through: opened
// as it is (never blocking on a pipe nobody reads), not replaced.
bool WriteThrough(const std::string& path, const struct stat& st, const std::vector<uint8_t>& bytes,
                  std::string& error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = path + (S_ISFIFO(st.st_mode) && errno == ENXIO ? ": no program reads this pipe"
                                                           : ": cannot open for writing (" + ErrorText(errno) + ")");
    return false;
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
    ::close(fd);
    error = path + ": changed while it was opened";
    return false;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  bool ok = WriteAll(fd, bytes);
  int writeError = errno;
  ok = ::close(fd) == 0 && ok;
  if (!ok) error = path + ": cannot write (" + ErrorText(writeError) + ")";
  return ok;
}

mode_t NewFileMode() {
  static const mode_t mode = [] {
    mode_t mask = ::umask(022);
    ::umask(mask);
    return mode_t(0666 & ~mask);
  }();
  return mode;
}

// Temporaries older than this are left over from a run that was killed;
// no write takes that long, so removing them cannot harm a running one.
constexpr auto kStaleTemporaryAge = std::chrono::hours(1);

std::string TemporaryPrefix(const std::string& name) {
  // Hidden, and short enough that prefix, random part and suffix stay
  // within a file name's 255 bytes.
  return "." + name.substr(0, 200) + ".";
}

// Removes this target's temporaries that a killed run left behind: regular
// files of this user (not links), old enough not to belong to a running write.
void RemoveStaleTemporaries(const fs::path& folder, const std::string& name) {
  const std::string prefix = TemporaryPrefix(name);
  const std::string suffix = kWriterTemporarySuffix;
  const size_t length = prefix.size() + 6 + suffix.size();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (entry.size() != length || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) continue;
    auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtime);
    if (age > kStaleTemporaryAge) ::unlink(it->path().c_str());
  }
}

bool SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync folders
  ::close(fd);
  return ok;
}

}  // namespace

bool WriteHostFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  error.clear();
  if (path.empty()) {
    error = "no file name given";
    return false;
  }
  // A link at the target is the user's way of naming another file (a
  // settings file kept elsewhere, /dev/stdout): the user's own link is
  // followed and what it names is written, the link stays. A link someone
  // else made, or one that leads nowhere, is refused: nothing is written
  // through it and it is not replaced.
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (link.st_uid != ::geteuid() && link.st_uid != 0) {
      error = path + ": is a link made by another user; it is left as it is";
      return false;
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) {
      error = path + ": is a link to a file that does not exist; it is left as it is";
      return false;
    }
    const std::string target = resolved;
    std::free(resolved);
    return WriteHostFile(target, bytes, error);
  }
  struct stat st {};
  bool exists = ::stat(path.c_str(), &st) == 0;
  mode_t mode = NewFileMode();
  if (exists) {
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return WriteThrough(path, st, bytes, error);
    if (S_ISDIR(st.st_mode)) {
      error = path + ": is a folder";
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      error = path + ": is not a regular file; it is left as it is";
      return false;
    }
    mode = st.st_mode & 07777;
  }
  fs::path target = path;
  std::string name = target.filename().string();
  std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
  if (name.empty() || name == "." || name == "..") {
    error = path + ": is a folder";
    return false;
  }
  RemoveStaleTemporaries(folder, name);

  std::string temp = (fs::path(folder) / (TemporaryPrefix(name) + "XXXXXX" + kWriterTemporarySuffix)).string();
  // mkostemps creates the file with O_CREAT | O_EXCL: a name planted in
  // the folder (a link included) is never opened, another one is tried.
  int fd = ::mkostemps(temp.data(), int(std::strlen(kWriterTemporarySuffix)), O_CLOEXEC);
  if (fd < 0) {
    error = path + ": cannot create a temporary file in " + folder + " (" + ErrorText(errno) + ")";
    return false;
  }
  bool ok = WriteAll(fd, bytes);
  int failure = errno;
  ok = ok && ::fchmod(fd, mode) == 0;
  ok = ok && ::fsync(fd) == 0;
  if (!ok) failure = errno;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(temp.c_str());
    error = path + ": cannot write (" + ErrorText(failure) + ")";
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    failure = errno;
    ::unlink(temp.c_str());
    error = path + ": cannot replace the file (" + ErrorText(failure) + ")";
    return false;
  }
  if (!SyncFolder(folder)) {
    error = path + ": written, but its folder could not be flushed to disk";
    return false;
  }
  return true;
}

bool WriteDeviceFile(WideView devicePath, const std::vector<uint8_t>& bytes, std::string& error) {
  fs::path host = HostPath(devicePath);
  if (IsDevicePath(devicePath) && !InsideStore(host.parent_path().string())) {
    error = host.string() + ": its folder lies outside the device's files (through a link); nothing is written";
    return false;
  }
  std::error_code ec;
  fs::create_directories(host.parent_path(), ec);
  // Creating the folders may have followed a link made meanwhile; and a
  // link at the file itself may not lead out of the store either.
  if (IsDevicePath(devicePath) &&
      (!InsideStore(host.parent_path().string()) || (fs::is_symlink(host, ec) && !InsideStore(host.string())))) {
    error = host.string() + ": its folder lies outside the device's files (through a link); nothing is written";
    return false;
  }
  return WriteHostFile(host.string(), bytes, error);
}

bool WriteDeviceFile(WideView devicePath, const std::vector<uint8_t>& bytes) {
  std::string error;
  return WriteDeviceFile(devicePath, bytes, error);
}

bool DeleteDeviceFile(WideView devicePath) {
  std::string host = HostPath(devicePath);
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(host, ec))) return false;
  return fs::remove(host, ec) && !ec;
}

namespace {

std::string FolderHostPath(WideView folder) {
  return folder.empty() ? DeviceRoot() : HostPath(folder);
}

}  // namespace

bool ListDeviceFolder(WideView folder, std::vector<DeviceFolderEntry>& entries) {
  entries.clear();
  std::string host = FolderHostPath(folder);
  std::error_code ec;
  fs::directory_iterator it(host, ec);
  if (ec) return false;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return false;
    std::error_code statError;
    // The store ends at its folders: a link leading out of it is not listed,
    // so nothing is read or written through it.
    if (fs::is_symlink(it->symlink_status(statError)) && !InsideStore(it->path().string())) continue;
    DeviceFolderEntry entry;
    entry.name = FromUtf8(it->path().filename().string());
    fs::file_status status = fs::status(it->path(), statError);  // follows links
    entry.directory = !statError && fs::is_directory(status);
    entry.regular = !statError && fs::is_regular_file(status);
    if (entry.regular) {
      uintmax_t size = fs::file_size(it->path(), statError);
      entry.size = statError ? 0 : int64_t(size);
    }
    entries.push_back(std::move(entry));
  }
  if (ec) return false;
  std::sort(entries.begin(), entries.end(),
            [](const DeviceFolderEntry& a, const DeviceFolderEntry& b) { return a.name < b.name; });
  return true;
}

bool DeviceFolderKey(WideView folder, uint64_t& device, uint64_t& inode) {
  struct stat st {};
  if (::stat(FolderHostPath(folder).c_str(), &st) != 0) return false;
  device = uint64_t(st.st_dev);
  inode = uint64_t(st.st_ino);
  return true;
}

}  // namespace ruvex
