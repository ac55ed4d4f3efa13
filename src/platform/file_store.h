// Device file store: device paths written with "\" ("\Storage\Paris.pdb")
// name files below one host folder, the device root.
#pragma once
#include <cstdint>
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

enum class FileResult { Ok, CannotOpen, CannotRead };

// Reads a whole device file. `spare` zero bytes are appended after the data.
FileResult ReadDeviceFile(WideView devicePath, std::vector<uint8_t>& bytes, size_t spare = 0);
// Reads at most `limit` bytes from the start of a device file.
FileResult ReadDeviceFilePrefix(WideView devicePath, std::vector<uint8_t>& bytes, size_t limit);
// Writes a host file through a temporary file next to it and a rename, so an
// existing file is either fully replaced or left as it was. On failure
// `error` says what went wrong.
bool WriteHostFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
// Writes a whole device file the same way.
bool WriteDeviceFile(WideView devicePath, const std::vector<uint8_t>& bytes);
// Deletes a device file; false when it could not be deleted.
bool DeleteDeviceFile(WideView devicePath);

// One entry of a device folder. A link to a folder counts as a folder.
struct DeviceFolderEntry {
  WideText name;
  bool directory = false;
  int64_t size = 0;  // bytes, files only
};
// The entries of a device folder ("" is the root), sorted by name. False
// when the folder cannot be listed.
bool ListDeviceFolder(WideView folder, std::vector<DeviceFolderEntry>& entries);
// What a device folder is on the host, links followed (device and inode):
// two paths reaching one folder give the same key. False when unknown.
bool DeviceFolderKey(WideView folder, uint64_t& device, uint64_t& inode);

}  // namespace ruvex
