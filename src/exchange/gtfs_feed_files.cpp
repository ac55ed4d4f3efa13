// Feed files from a folder or a zip archive (through libzip).
#include "exchange/gtfs_feed_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/parallel_read.h"

namespace ruvex {
namespace {

// No table of a feed this program can take comes near this size; a larger
// entry is refused rather than trusted.
constexpr uint64_t kMaxFileBytes = uint64_t(2) << 30;

std::string MebibyteText(uint64_t bytes) { return std::to_string((bytes + (uint64_t(1) << 20) - 1) >> 20) + " MiB"; }

// A file is read in parts side by side from this size on, a part of at
// least this size a thread: a copy out of the system's file cache runs at
// gigabytes a second, far faster than a thread starts.
constexpr size_t kReadPartBytes = size_t(4) << 20;

// Reads bytes [offset, offset + size) of the file whole: false when it ends
// before or cannot be read.
bool ReadAt(int fd, char* data, size_t size, uint64_t offset) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, data, size, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
    offset += uint64_t(n);
  }
  return true;
}

// Closes the file when it goes out of scope.
struct OpenFile {
  int fd;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

void FileBytes::Resize(size_t size) {
  if (size > capacity_) {
    // Doubled, so that growing by appends copies each byte a few times at most.
    const size_t capacity = std::max(size, 2 * capacity_);
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = capacity;
  }
  size_ = size;
}

void FileBytes::Release() {
  data_.reset();
  size_ = capacity_ = 0;
}

struct FeedFiles::Archive {
  zip_t* zip = nullptr;
  std::map<std::string, zip_uint64_t> entries;  // file name -> entry index
  ~Archive() {
    if (zip) zip_discard(zip);
  }
};

FeedFiles::FeedFiles() = default;
FeedFiles::~FeedFiles() = default;

bool FeedFiles::Open(const std::string& path, std::string& error, uint64_t maxUnzippedBytes) {
  archive_.reset();
  folder_.clear();
  maxUnzipped_ = maxUnzippedBytes;
  unzipped_ = 0;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    folder_ = path;
    return true;
  }
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = path + ": no such folder or zip file";
    return false;
  }
  int code = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!zip) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    error = path + ": not a readable zip file (" + zip_error_strerror(&ze) + ")";
    zip_error_fini(&ze);
    return false;
  }
  auto archive = std::make_unique<Archive>();
  archive->zip = zip;
  zip_int64_t count = zip_get_num_entries(zip, 0);
  // Names at the top level win; otherwise a name in a folder is taken when
  // it is the only one of that name.
  std::map<std::string, zip_uint64_t> nested;
  std::map<std::string, int> nestedCount;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(zip, zip_uint64_t(i), 0);
    if (!raw) continue;
    std::string name = raw;
    if (name.empty() || name.back() == '/') continue;
    size_t slash = name.rfind('/');
    if (slash == std::string::npos) {
      archive->entries[name] = zip_uint64_t(i);
    } else {
      std::string base = name.substr(slash + 1);
      if (name.rfind("__MACOSX/", 0) == 0 || base.rfind("._", 0) == 0) continue;
      nested[base] = zip_uint64_t(i);
      ++nestedCount[base];
    }
  }
  for (auto& [base, index] : nested) {
    if (nestedCount[base] == 1 && !archive->entries.count(base)) archive->entries[base] = index;
  }
  archive_ = std::move(archive);
  return true;
}

bool FeedFiles::Has(const std::string& name) const {
  if (archive_) return archive_->entries.count(name) > 0;
  if (folder_.empty()) return false;
  struct stat st;
  return ::stat((folder_ + '/' + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

uint64_t FeedFiles::StatedSize(const std::string& name) const {
  if (archive_) {
    auto entry = archive_->entries.find(name);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (entry == archive_->entries.end() || zip_stat_index(archive_->zip, entry->second, 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
      return 0;
    return stat.size;
  }
  if (folder_.empty()) return 0;
  struct stat st;
  if (::stat((folder_ + '/' + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return 0;
  return uint64_t(st.st_size);
}

bool FeedFiles::Read(const std::string& name, FileBytes& bytes, std::string& error, unsigned threads) const {
  bytes.Clear();
  const std::string missing = name + ": the file is missing from the feed";
  if (!archive_) {
    // Opened at once: what is not there, or not a plain file, is missing.
    if (folder_.empty()) {
      error = missing;
      return false;
    }
    // Without waiting: a pipe planted under the name would block the open.
    const OpenFile file{::open((folder_ + '/' + name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    struct stat st;
    if (file.fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
      error = missing;
      return false;
    }
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) {
      error = name + ": the file cannot be read";
      return false;
    }
    if (!S_ISREG(st.st_mode) || st.st_size < 0) {
      error = missing;
      return false;
    }
    if (uint64_t(st.st_size) > kMaxFileBytes) {
      error = name + ": the file cannot be read (it is too large)";
      return false;
    }
    const size_t size = size_t(st.st_size);
    bytes.Resize(size);
    const size_t parts = std::clamp<size_t>(size / kReadPartBytes, 1, std::max(threads, 1u));
    std::atomic<bool> whole{true};
    char* const data = bytes.data();
    RunParts(parts, unsigned(parts), [&](size_t k) {
      const size_t from = size * k / parts, to = size * (k + 1) / parts;
      if (!ReadAt(file.fd, data + from, to - from, from)) whole = false;
    });
    if (!whole) {
      error = name + ": the file cannot be read";
      bytes.Clear();
      return false;
    }
    return true;
  }
  const auto entry = archive_->entries.find(name);
  if (entry == archive_->entries.end()) {
    error = missing;
    return false;
  }
  zip_uint64_t index = entry->second;
  const std::string tooLarge = name + ": the zip file inflates to more than " + MebibyteText(maxUnzipped_) +
                               " (the limit on what is unzipped); raise it with --max-unzipped MIB";
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_->zip, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
      stat.size > maxUnzipped_ - unzipped_) {
    error = tooLarge;
    return false;
  }
  zip_file_t* file = zip_fopen_index(archive_->zip, index, 0);
  if (!file) {
    error = name + ": cannot be read from the zip file (" + zip_strerror(archive_->zip) + ")";
    return false;
  }
  // Read until the end rather than trusting the size the archive states.
  char buffer[1 << 16];
  while (true) {
    zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
    if (n < 0) {
      error = name + ": cannot be read from the zip file (" + zip_file_strerror(file) + ")";
      zip_fclose(file);
      bytes.Clear();
      return false;
    }
    if (n == 0) break;
    if (uint64_t(n) > maxUnzipped_ - unzipped_ || bytes.size() + uint64_t(n) > kMaxFileBytes) {
      error = uint64_t(n) > maxUnzipped_ - unzipped_ ? tooLarge : name + ": the file in the zip file is too large";
      zip_fclose(file);
      bytes.Release();
      return false;
    }
    unzipped_ += uint64_t(n);
    const size_t at = bytes.size();
    bytes.Resize(at + size_t(n));
    std::memcpy(bytes.data() + at, buffer, size_t(n));
  }
  zip_fclose(file);
  return true;
}

}  // namespace ruvex
