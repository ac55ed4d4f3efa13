// The device file store on the host: device paths map below one root folder.
#include "platform/file_store.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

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

FileResult ReadDeviceFile(WideView devicePath, std::vector<uint8_t>& bytes, size_t spare) {
  std::string host = HostPath(devicePath);
  std::error_code ec;
  if (fs::is_directory(host, ec)) return FileResult::CannotOpen;
  std::ifstream in(host, std::ios::binary);
  if (!in) return FileResult::CannotOpen;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0) return FileResult::CannotRead;
  in.seekg(0, std::ios::beg);
  // The caller may hand in the buffer of an earlier read: it is reused, and
  // only the spare bytes after the file need clearing.
  bytes.resize(size_t(size) + spare);
  std::fill(bytes.end() - std::ptrdiff_t(spare), bytes.end(), uint8_t(0));
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return FileResult::CannotRead;
  return FileResult::Ok;
}

FileResult ReadDeviceFilePrefix(WideView devicePath, std::vector<uint8_t>& bytes, size_t limit) {
  std::string host = HostPath(devicePath);
  std::error_code ec;
  if (fs::is_directory(host, ec)) return FileResult::CannotOpen;
  std::ifstream in(host, std::ios::binary);
  if (!in) return FileResult::CannotOpen;
  bytes.assign(limit, 0);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(limit));
  bytes.resize(size_t(in.gcount()));
  return FileResult::Ok;
}

bool WriteHostFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  std::string temp = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = path + ": cannot create " + temp;
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(temp, ignored);
      error = path + ": cannot write " + temp;
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    fs::remove(temp, ec);
    error = path + ": cannot replace the file";
    return false;
  }
  return true;
}

bool WriteDeviceFile(WideView devicePath, const std::vector<uint8_t>& bytes) {
  fs::path host = HostPath(devicePath);
  std::error_code ec;
  fs::create_directories(host.parent_path(), ec);
  std::string error;
  return WriteHostFile(host.string(), bytes, error);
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
    DeviceFolderEntry entry;
    entry.name = FromUtf8(it->path().filename().string());
    std::error_code statError;
    fs::file_status status = fs::status(it->path(), statError);  // follows links
    entry.directory = !statError && fs::is_directory(status);
    if (!statError && fs::is_regular_file(status)) {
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
