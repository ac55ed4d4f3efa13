// The files of a transit feed, from a folder or from a zip archive. Files
// are looked up by name; in an archive whose tables sit in one folder
// inside it, the name is also found there.
#pragma once
#include <memory>
#include <string>

namespace ruvex {

class FeedFiles {
 public:
  FeedFiles();
  ~FeedFiles();
  FeedFiles(const FeedFiles&) = delete;
  FeedFiles& operator=(const FeedFiles&) = delete;

  // Opens a folder or a zip file. False with `error` set when it is neither
  // or cannot be read.
  bool Open(const std::string& path, std::string& error);
  bool Has(const std::string& name) const;
  // Reads a whole file. False with `error` set when it is missing or
  // unreadable.
  bool Read(const std::string& name, std::string& bytes, std::string& error) const;

 private:
  struct Archive;
  std::string folder_;
  std::unique_ptr<Archive> archive_;
};

}  // namespace ruvex
