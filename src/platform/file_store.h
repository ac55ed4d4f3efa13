// Device file store: device paths written with "\" ("\Storage\Paris.pdb")
// name files below one host folder, the device root.
#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/wide_text.h"

namespace ruvex {

// The device root: set by the front end's --device-root flag, else the
// RUVEX_DEVICE_ROOT environment variable, else $XDG_DATA_HOME/ruvex/device
// (~/.local/share/ruvex/device).
void SetDeviceRoot(const std::string& hostFolder);
const std::string& DeviceRoot();
// True once a device root was set explicitly (flag or environment).
bool DeviceRootChosen();
std::string DefaultDeviceRoot();

// Host path of a device path (one that starts with "\"); any other path is
// a host path and comes back unchanged. Separators "\" and "/" are both accepted; each
// component that does not exist with the exact case is matched ignoring case,
// as the device's file system would. A path that tries to leave the root
// ("..") maps inside it.
std::string HostPath(WideView devicePath);
// Device path ("\a\b") of a host path below the root; empty when outside.
WideText DevicePath(const std::string& hostPath);

// Host folders outside the root that belong to the store as well (a memory
// card, say): the folder walk searches them and links may lead into them.
void SetExtraStoreFolders(std::vector<std::string> hostFolders);
const std::vector<std::string>& ExtraStoreFolders();
// True when the host path, links resolved, lies in the root or in an extra
// store folder.
bool InsideStore(const std::string& hostPath);

// CannotOpen: missing, a folder, or (for a device path) reached through a
// link that leaves the store. NotRegular: a pipe, device or socket, never
// opened for reading. TooLarge: larger than the reader's limit, refused
// from its size before anything is read.
enum class FileResult { Ok, CannotOpen, CannotRead, NotRegular, TooLarge };
inline constexpr uint64_t kNoSizeLimit = std::numeric_limits<uint64_t>::max();

// Reads a whole device file. `spare` zero bytes are appended after the data.
FileResult ReadDeviceFile(WideView devicePath, std::vector<uint8_t>& bytes, size_t spare = 0,
                          uint64_t maxBytes = kNoSizeLimit);
// A growable byte block whose new bytes are not cleared: a reader that
// overwrites them anyway does not pay for clearing a fresh block first. It
// keeps its storage when it shrinks, for the next read into it.
class ReadBuffer {
 public:
  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }
  // New bytes beyond the old size are left as they are.
  void resize(size_t size) {
    if (size > capacity_) {
      data_ = std::make_unique_for_overwrite<uint8_t[]>(size);
      capacity_ = size;
    }
    size_ = size;
  }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t size_ = 0, capacity_ = 0;
};
// The same as ReadDeviceFile into a ReadBuffer: the data, then `spare` zero
// bytes.
FileResult ReadDeviceFile(WideView devicePath, ReadBuffer& bytes, size_t spare, uint64_t maxBytes);
// Reads at most `limit` bytes from the start of a device file.
FileResult ReadDeviceFilePrefix(WideView devicePath, std::vector<uint8_t>& bytes, size_t limit);
// Reads a whole host file, with the same checks.
FileResult ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t maxBytes,
                        size_t spare = 0);
// The same for `name` inside the open folder `folderFd` (no walk of the
// whole path for each file of a folder), a name that a folder listing has
// just typed as a regular file (`followLink` false: opened with O_NOFOLLOW) or as a link to one: no
// stat before the open, since the listing told; the open file is still
// checked to be regular and within `maxBytes` before it is read.
FileResult ReadListedFileAt(int folderFd, const char* name, bool followLink, std::vector<uint8_t>& bytes,
                            uint64_t maxBytes);

// The one writer of the program. A regular file (or a missing one) is
// replaced through a temporary file created exclusively in the same folder,
// flushed to disk, renamed over the target, and the folder flushed: the
// target is either fully replaced or left as it was, and nothing planted
// at a temporary name is followed. A character device or a pipe that
// already sits at the path is written through as it is, never replaced;
// a folder, block device or socket is refused. On failure `error` says
// what went wrong.
bool WriteHostFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
// Writes a whole device file the same way; refused when its folder lies
// outside the store (through a link).
bool WriteDeviceFile(WideView devicePath, const std::vector<uint8_t>& bytes);
bool WriteDeviceFile(WideView devicePath, const std::vector<uint8_t>& bytes, std::string& error);
// The temporary names the writer uses end with this; the folder walk and
// the loaders never take such a file for anything else.
inline constexpr char kWriterTemporarySuffix[] = ".ruvex-partial";
// Deletes a device file; false when it could not be deleted.
bool DeleteDeviceFile(WideView devicePath);

// One entry of a device folder. A link to a folder counts as a folder.
struct DeviceFolderEntry {
  WideText name;
  bool directory = false;
  bool regular = false;  // a regular file (links followed)
  int64_t size = 0;  // bytes, regular files only
};
// The entries of a device folder ("" is the root), sorted by name; a link
// whose target lies outside the store is left out. `folder` may also be a
// host path (an extra store folder). False when the folder cannot be
// listed.
bool ListDeviceFolder(WideView folder, std::vector<DeviceFolderEntry>& entries);
// What a device folder is on the host, links followed (device and inode):
// two paths reaching one folder give the same key. False when unknown.
bool DeviceFolderKey(WideView folder, uint64_t& device, uint64_t& inode);

}  // namespace ruvex
