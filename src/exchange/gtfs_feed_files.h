// The files of a transit feed, from a folder or from a zip archive. Files
// are looked up by name; in an archive whose tables sit in one folder
// inside it, the name is also found there. What is inflated from an
// archive is capped, so that a small zip file cannot make the import read
// gigabytes: a file is refused from the size the archive states, and again
// when its bytes run past the cap, whatever the archive stated.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ruvex {

// The default cap on the bytes inflated from a feed's zip file, all files
// together: several times the largest published feeds of a city network.
constexpr uint64_t kDefaultMaxUnzippedBytes = uint64_t(256) << 20;

// The bytes of a file, in storage that is not filled before they are read
// into it: a large table is written once, by the read.
class FileBytes {
 public:
  std::string_view view() const { return {data_.get(), size_}; }
  size_t size() const { return size_; }
  char* data() { return data_.get(); }
  // `size` bytes, the first ones kept; those past them are not set.
  void Resize(size_t size);
  void Clear() { size_ = 0; }
  // Gives the storage back.
  void Release();

 private:
  std::unique_ptr<char[]> data_;
  size_t size_ = 0, capacity_ = 0;
};

class FeedFiles {
 public:
  FeedFiles();
  ~FeedFiles();
  FeedFiles(const FeedFiles&) = delete;
  FeedFiles& operator=(const FeedFiles&) = delete;

  // Opens a folder or a zip file. False with `error` set when it is neither
  // or cannot be read. `maxUnzippedBytes` caps what is inflated from a zip
  // file over all reads.
  bool Open(const std::string& path, std::string& error, uint64_t maxUnzippedBytes = kDefaultMaxUnzippedBytes);
  bool Has(const std::string& name) const;
  // Reads a whole file. False with `error` set when it is missing or
  // unreadable. A large file in a folder is read in parts side by side on
  // up to `threads` threads.
  bool Read(const std::string& name, FileBytes& bytes, std::string& error, unsigned threads = 1) const;
  // The size of a file as its folder or archive states it; 0 when it is
  // missing or not known. A hint only: Read does not trust it.
  uint64_t StatedSize(const std::string& name) const;
  // Whether Has and Read may be called from several threads at once: for a
  // folder, not for a zip file (one archive handle and one count of what
  // was inflated).
  bool ReadsSideBySide() const { return !archive_; }

 private:
  struct Archive;
  std::string folder_;
  std::unique_ptr<Archive> archive_;
  uint64_t maxUnzipped_ = kDefaultMaxUnzippedBytes;
  mutable uint64_t unzipped_ = 0;  // inflated so far
};

}  // namespace ruvex
