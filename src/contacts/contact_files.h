// Reading the files of an address book: only regular files, and only up to
// a size, so that a device node, a pipe or a huge file costs nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ruvex {

enum class ContactFileResult { Ok, Missing, NotRegular, TooLarge, Unreadable };

ContactFileResult ReadContactFile(const std::string& hostPath, size_t limit, std::vector<uint8_t>& bytes);
// The same for `name` in the open folder `folderFd` (no walk of the whole
// path for each file of a folder).
ContactFileResult ReadContactFileAt(int folderFd, const char* name, size_t limit, std::vector<uint8_t>& bytes);
inline bool ReadBoundedFile(const std::string& hostPath, size_t limit, std::vector<uint8_t>& bytes) {
  return ReadContactFile(hostPath, limit, bytes) == ContactFileResult::Ok;
}

}  // namespace ruvex
