// The network file container: a Palm database whose 78-byte header is
// followed by a directory of eight record offsets and the records.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "network/network.h"
#include "platform/file_store.h"
#include "platform/wide_text.h"

namespace ruvex {

inline constexpr int kHeaderSize = 78;
inline constexpr int kRecordCount = 8;
inline constexpr int kDirectoryEnd = kHeaderSize + kRecordCount * 8;  // 142
inline constexpr uint32_t kSecondsTo1970Shifted = 2082841200u;

// The longest station or place name a network may store, in bytes, its
// terminator and pad byte included.
inline constexpr int kMaxNetworkNameBytes = 1024;
// The largest network file the format allows: header and directory, a text
// pool addressed by 16-bit offsets (with a last text starting at the last
// offset), the properties, the most connections, the most lines with the
// most stations, the most stations with the longest names, and the most
// places with 16-bit name offsets into their own pool. A larger file cannot
// be a network and is refused from its size before it is read.
inline constexpr uint64_t kMaxNetworkFileBytes =
    uint64_t(kDirectoryEnd) +                                       // header, directory
    (65536 + kMaxNetworkNameBytes) +                                 // record 0: texts
    kPropertiesSize +                                                // record 1: properties
    (2 + 5ull * kMaxConnections) +                                   // record 2: connections
    4ull * kMaxConnections +                                         // record 3: their stations
    (2 + uint64_t(kMaxLines) * (kLineHeaderSize + 2 * 255)) +        // record 4: lines
    (2 + uint64_t(kMaxStations) * kMaxNetworkNameBytes) +            // record 5: station names
    (2 + 4ull * 32767 + 65536 + kMaxNetworkNameBytes);               // record 6: places, names

// The whole file, with kPropertiesSize zero bytes after its end. The
// buffer is not cleared before a read fills it.
struct NetworkFile {
  ReadBuffer bytes;  // size() == fileSize + kPropertiesSize
  int64_t fileSize = -1;
  const uint8_t* data() const { return bytes.data(); }
};

enum HeaderStatus { kNotNetworkFile = 0, kAccepted = 1, kTooOld = 2, kTooNew = 3 };

struct NetworkHeaderInfo {
  WideText title;
  int16_t version = 0;
  WideText encodingName;
  NetworkProperties properties;
  uint32_t date = 0;  // seconds since 1904, stored one hour ahead; formatted only when shown
  int16_t siteCount = 0;
  int16_t hasGroups = 0;
  std::string shortName;  // the narrow name at offset 4, as stored (ShortNameText decodes it)
  std::array<uint32_t, kRecordCount> records{};
  // Set when the header or the fields it reads do not hold together; status
  // is then kNotNetworkFile and `problem` says what is wrong.
  std::string problem;
};

// What reading or loading a network file came to. Nothing in the network
// layer shows it: the caller tells the user `message` when it is not empty.
enum class LoadResult { kLoaded, kUnreadable, kNotNetworkFile, kTooOld, kTooNew, kDamaged };
struct LoadStatus {
  LoadResult result = LoadResult::kLoaded;
  std::string problem;  // what is wrong, in English; empty when loaded
  WideText message;     // the error box's text, its one "%s" the path; empty when the user is not told
  bool ok() const { return result == LoadResult::kLoaded; }
};

// Reads a device file. An unopenable or unreadable file gives the message
// "Could not open the file [%s]" / "Could not read the file [%s]"; a file
// that does not start with "RVex", is not a regular file or is larger than
// kMaxNetworkFileBytes gives nothing, without a message (`problem` says
// why).
std::optional<NetworkFile> ReadNetworkFile(WideView path, LoadStatus& status);
// The same into `file`, reusing its buffer.
bool ReadNetworkFileInto(WideView path, NetworkFile& file, LoadStatus& status);
// The same for a buffer already in memory (tests, fuzzing).
std::optional<NetworkFile> NetworkFileFromBytes(const uint8_t* data, size_t size);

HeaderStatus ParseNetworkHeader(const NetworkFile& file, NetworkHeaderInfo& info);

// A network's narrow name (header offset 4) in the ANSI code page.
WideText ShortNameText(const std::string& shortName);
// The date a file list shows for a header ParseNetworkHeader accepted or
// found outside the version window: "TOO OLD ", "TOO NEW " or the date.
WideText HeaderDateText(const NetworkHeaderInfo& info);

// Seconds since 1904 (stored one hour ahead) as the user's short date.
WideText NetworkDateText(uint32_t date);
// The calendar date NetworkDateText formats.
struct CalendarDate { int year, month, day; };
CalendarDate NetworkCalendarDate(uint32_t date);

// Big-endian readers over a buffer.
inline uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline int16_t ReadI16(const uint8_t* p) { return int16_t(ReadU16(p)); }
inline uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

}  // namespace ruvex
