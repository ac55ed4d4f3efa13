// Feed files from a folder or a zip archive (through libzip).
#include "exchange/gtfs_feed_files.h"

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace ruvex {
namespace {

// No table of a feed this program can take comes near this size; a larger
// entry is refused rather than trusted.
constexpr uint64_t kMaxFileBytes = uint64_t(2) << 30;

std::string MebibyteText(uint64_t bytes) { return std::to_string((bytes + (uint64_t(1) << 20) - 1) >> 20) + " MiB"; }

}  // namespace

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
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(folder_) / name, ec);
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
  std::error_code ec;
  const uint64_t size = std::filesystem::file_size(std::filesystem::path(folder_) / name, ec);
  return ec ? 0 : size;
}

bool FeedFiles::Read(const std::string& name, std::string& bytes, std::string& error) const {
  bytes.clear();
  if (!Has(name)) {
    error = name + ": the file is missing from the feed";
    return false;
  }
  if (!archive_) {
    std::filesystem::path path = std::filesystem::path(folder_) / name;
    std::error_code ec;
    uint64_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxFileBytes) {
      error = name + ": the file cannot be read" + (ec ? "" : " (it is too large)");
      return false;
    }
    std::ifstream in(path, std::ios::binary);
    bytes.resize(size_t(size));
    if (!in || !in.read(bytes.data(), std::streamsize(size))) {
      error = name + ": the file cannot be read";
      bytes.clear();
      return false;
    }
    return true;
  }
  zip_uint64_t index = archive_->entries.at(name);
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
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    if (uint64_t(n) > maxUnzipped_ - unzipped_ || bytes.size() + uint64_t(n) > kMaxFileBytes) {
      error = uint64_t(n) > maxUnzipped_ - unzipped_ ? tooLarge : name + ": the file in the zip file is too large";
      zip_fclose(file);
      bytes.clear();
      bytes.shrink_to_fit();
      return false;
    }
    unzipped_ += uint64_t(n);
    bytes.append(buffer, size_t(n));
  }
  zip_fclose(file);
  return true;
}

}  // namespace ruvex
